// The numbers a sysop sees for what Windows says, as the README's table of
// error numbers gives them: the codes are written out here as numbers, not
// taken from the headers the layer is built with, so that a code the table
// no longer maps, or maps one number off, fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/errors.hpp"
#include "platform/system.hpp"
#include "seam/fault.hpp"

namespace zelto::testing {
namespace {

using platform::Op;

struct Mapping {
  const char* name;  // the code's name in Windows' headers, for the report
  int code;          // GetLastError()
  int number;        // the run's error number and exit status
};

void PrintTo(const Mapping& m, std::ostream* out) { *out << m.name << " (" << m.code << ")"; }

const Mapping kMappings[] = {
    {"ERROR_SUCCESS", 0, 0},
    // The numbers of DOS, kept by Windows.
    {"ERROR_FILE_NOT_FOUND", 2, 2},
    {"ERROR_PATH_NOT_FOUND", 3, 3},
    {"ERROR_TOO_MANY_OPEN_FILES", 4, 4},
    {"ERROR_ACCESS_DENIED", 5, 5},
    // Another program in the way, or a name that exists: access denied.
    {"ERROR_SHARING_VIOLATION", 32, 5},
    {"ERROR_LOCK_VIOLATION", 33, 5},
    {"ERROR_FILE_EXISTS", 80, 5},
    {"ERROR_ALREADY_EXISTS", 183, 5},
    // No room: a short write.
    {"ERROR_HANDLE_DISK_FULL", 39, 101},
    {"ERROR_DISK_FULL", 112, 101},
    {"ERROR_DISK_QUOTA_EXCEEDED", 1295, 101},
    {"ERROR_FILE_TOO_LARGE", 223, 101},
    {"ERROR_INVALID_HANDLE", 6, 103},
    // The device errors that are not DOS's own.
    {"ERROR_DEV_NOT_EXIST", 55, 152},
    {"ERROR_NO_MEDIA_IN_DRIVE", 1112, 152},
    {"ERROR_ARITHMETIC_OVERFLOW", 534, 215},
    // Any other code is its own number.
    {"ERROR_INVALID_FUNCTION", 1, 1},
    {"ERROR_NOT_ENOUGH_MEMORY", 8, 8},
    {"ERROR_HANDLE_EOF", 38, 38},
    {"ERROR_INVALID_PARAMETER", 87, 87},
    {"ERROR_BROKEN_PIPE", 109, 109},
    {"ERROR_DIRECTORY", 267, 267},
    {"ERROR_IO_DEVICE", 1117, 1117},
};

class ErrorTable : public ::testing::TestWithParam<Mapping> {};

TEST_P(ErrorTable, GivesTheDocumentedNumber) {
  const Mapping& m = GetParam();
  for (Op op : {Op::kOpen, Op::kWrite, Op::kClose}) {
    const platform::Outcome outcome = platform::SystemFailure(m.code, op, L"C:\\BBS\\users.dat");
    EXPECT_EQ(outcome.number, m.number);
    // The report names the operation that failed, and the words the code
    // Windows gave.
    EXPECT_EQ(outcome.op, op);
    EXPECT_EQ(outcome.error, m.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorTable, ::testing::ValuesIn(kMappings),
                         [](const ::testing::TestParamInfo<Mapping>& m) { return std::string(m.param.name); });

// The DOS device errors, 19 (write-protected) to 31 (general failure), are
// 150 plus the device's code, each of them: 152 is a drive that is not
// ready, 162 a general failure.
TEST(ErrorTable, DeviceErrorsAre150PlusTheDevicesCode) {
  constexpr int kFirst = 19;  // ERROR_WRITE_PROTECT
  constexpr int kLast = 31;   // ERROR_GEN_FAILURE
  for (int code = kFirst; code <= kLast; ++code)
    EXPECT_EQ(platform::SystemFailure(code, Op::kRead).number, 150 + code - kFirst) << "code " << code;
  EXPECT_EQ(platform::SystemFailure(21, Op::kRead).number, 152) << "ERROR_NOT_READY";
  EXPECT_EQ(platform::SystemFailure(31, Op::kRead).number, 162) << "ERROR_GEN_FAILURE";
  // On either side of the range, the codes are their own.
  EXPECT_EQ(platform::SystemFailure(kFirst - 1, Op::kRead).number, kFirst - 1);
  EXPECT_EQ(platform::SystemFailure(kLast + 1, Op::kRead).number, 5) << "a sharing violation";
}

// What the shared code asks of the system by meaning: the codes a full
// disk, a closed handle and a long name give, and which codes the layer
// reads as a missing file, a refusal, a lock another holds, a name that
// exists, and a folder on the way that is missing or not a folder.
TEST(ErrorTable, CodesTheSharedCodeNames) {
  EXPECT_EQ(platform::SystemFailure(platform::system::kDiskFull, Op::kWrite).number, 101);
  EXPECT_EQ(platform::SystemFailure(platform::system::kBadHandle, Op::kClose).number, 103);
  EXPECT_EQ(platform::SystemFailure(platform::system::kNameTooLong, Op::kOpen).number, 206);
}

struct Meaning {
  int code;
  bool missing, refused, busy, exists, folderOnTheWay;
};

const Meaning kMeanings[] = {
    {2, true, false, false, false, false},     // ERROR_FILE_NOT_FOUND
    {3, true, false, false, false, true},      // ERROR_PATH_NOT_FOUND
    {5, false, true, false, false, false},     // ERROR_ACCESS_DENIED
    {32, false, false, false, false, false},   // ERROR_SHARING_VIOLATION
    {33, false, false, true, false, false},    // ERROR_LOCK_VIOLATION
    {80, false, false, false, true, false},    // ERROR_FILE_EXISTS
    {183, false, false, false, true, false},   // ERROR_ALREADY_EXISTS
    {267, false, false, false, false, true},   // ERROR_DIRECTORY
    {112, false, false, false, false, false},  // ERROR_DISK_FULL
};

TEST(ErrorTable, MeaningsOfTheSystemsCodes) {
  namespace system = platform::system;
  for (const Meaning& m : kMeanings) {
    EXPECT_EQ(system::Missing(m.code), m.missing) << m.code;
    EXPECT_EQ(system::Refused(m.code), m.refused) << m.code;
    EXPECT_EQ(system::Busy(m.code), m.busy) << m.code;
    EXPECT_EQ(system::AlreadyExists(m.code), m.exists) << m.code;
    EXPECT_EQ(system::FolderOnTheWay(m.code), m.folderOnTheWay) << m.code;
  }
}

// The names the fault-injection tests give Windows' errors
// (ZELTO_FAULT_CALL="N:ERROR_DISK_FULL"), and the number a run then stops with.
// "EIO", the name every system's tests give a device error, is Windows'
// general failure.
struct NamedFailure {
  const char* name;
  int number;
};

const NamedFailure kNamedFailures[] = {
    {"ERROR_FILE_NOT_FOUND", 2},
    {"ERROR_PATH_NOT_FOUND", 3},
    {"ERROR_TOO_MANY_OPEN_FILES", 4},
    {"ERROR_ACCESS_DENIED", 5},
    {"ERROR_INVALID_HANDLE", 103},
    {"ERROR_WRITE_PROTECT", 150},
    {"ERROR_NOT_READY", 152},
    {"ERROR_GEN_FAILURE", 162},
    {"ERROR_SHARING_VIOLATION", 5},
    {"ERROR_LOCK_VIOLATION", 5},
    {"ERROR_HANDLE_DISK_FULL", 101},
    {"ERROR_DISK_FULL", 101},
    {"ERROR_FILE_EXISTS", 5},
    {"ERROR_ALREADY_EXISTS", 5},
    {"ERROR_NOT_SAME_DEVICE", 17},
    {"ERROR_FILENAME_EXCED_RANGE", 206},
    {"ERROR_ARITHMETIC_OVERFLOW", 215},
    {"ERROR_IO_DEVICE", 1117},
    {"EIO", 162},
};

TEST(ErrorNames, EachNameStopsARunWithItsNumber) {
  std::size_t named = 0;
  for (const platform::fault::Named* entry = platform::fault::kErrorNames; entry->name != nullptr; ++entry) {
    ++named;
    const NamedFailure* expected = nullptr;
    for (const NamedFailure& failure : kNamedFailures)
      if (std::strcmp(failure.name, entry->name) == 0) expected = &failure;
    ASSERT_NE(expected, nullptr) << entry->name << " is a name this table does not know";
    EXPECT_EQ(platform::SystemFailure(entry->number, Op::kWrite).number, expected->number) << entry->name;
  }
  EXPECT_EQ(named, std::size(kNamedFailures)) << "a name of this table is gone from the seam's";
}

}  // namespace
}  // namespace zelto::testing
