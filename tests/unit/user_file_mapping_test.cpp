// The user file read through one mapping of it: a file cut short under a
// read fails that read as the short read it is, and a pass reads the file as
// it is when the pass opens it, whatever was mapped before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <string>

#include "common/failure.hpp"
#include "platform/posix/mapping.hpp"
#include "platform/record_file.hpp"
#include "support/scratch.hpp"

namespace {

using namespace zelto::testing;
using zelto::platform::Op;
using zelto::platform::Outcome;
using zelto::platform::RecordFile;

constexpr std::size_t kRecord = 1567;
// The name's first and last byte, the uploads' first and the posts' last.
constexpr std::array<std::size_t, 4> kLookedAt = {0, 36, 409, 430};

// Every byte of record k is (first + k) % 250 + 1: never zero, so a record
// that reads as its own bytes was read, and one of zeros was not.
char Mark(int record, int first) { return static_cast<char>((first + record) % 250 + 1); }

std::string Records(int count, int first = 0) {
  std::string bytes;
  for (int k = 0; k < count; ++k) bytes.append(kRecord, Mark(k, first));
  return bytes;
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

void Append(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// The bytes the run looks at all show the record's mark.
bool Whole(const unsigned char* record, char mark) {
  for (std::size_t offset : kLookedAt)
    if (record[offset] != static_cast<unsigned char>(mark)) return false;
  return true;
}

class UserFileMapping : public ::testing::Test {
 protected:
  // Each test maps its own files: none keeps the mapping of the one before,
  // which a reused inode number could otherwise pass for unchanged.
  void SetUp() override { zelto::platform::mapping::Reset(); }
  void TearDown() override { zelto::platform::mapping::Reset(); }

  void OpenMapped(RecordFile& file) {
    file.ReadMapped(kLookedAt);
    ASSERT_FALSE(file.Open(path_.c_str(), kRecord));
  }

  Scratch dir_{"mapping"};
  std::string path_ = (dir_ / "users.dat").string();
};

struct CutCase {
  const char* name;
  int records;     // in the file
  int readBefore;  // records read before the cut
  long cutAt;      // the file's size after the cut
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutUnderTheRead : public UserFileMapping, public ::testing::WithParamInterface<CutCase> {};

// The records whose bytes are still in the file read whole; the read of a
// record cut off fails with 100 (the file is now shorter), at the record cut
// or, when the cut lies in the same page as the record after it, at that
// next one at the latest; nothing reads past it, and nothing crashes.
TEST_P(CutUnderTheRead, FailsAsAShortRead) {
  const CutCase c = GetParam();
  Put(path_, Records(c.records));
  RecordFile file;
  OpenMapped(file);
  const unsigned char* record = nullptr;
  for (int k = 0; k < c.readBefore; ++k) {
    ASSERT_FALSE(file.ReadInPlace(record)) << k;
    ASSERT_TRUE(Whole(record, Mark(k, 0))) << k;
  }
  ASSERT_EQ(::truncate(path_.c_str(), c.cutAt), 0);
  const long firstCut = c.cutAt / static_cast<long>(kRecord);  // the first record not whole
  const long latest = std::max<long>(firstCut + 1, c.readBefore);
  int k = c.readBefore;
  Outcome outcome;
  for (; k <= latest && k < c.records; ++k) {
    outcome = file.ReadInPlace(record);
    if (outcome) break;
    if (k < firstCut) {
      EXPECT_TRUE(Whole(record, Mark(k, 0))) << k;
    }
  }
  EXPECT_EQ(outcome.number, zelto::platform::kShortRead) << "at record " << k;
  EXPECT_EQ(outcome.op, Op::kRead);
  EXPECT_GE(k, std::min<long>(firstCut, c.readBefore));
  EXPECT_LE(k, latest);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutUnderTheRead,
    ::testing::Values(CutCase{"ToNothing", 40, 10, 0},
                      // The next record lies wholly in pages that are gone.
                      CutCase{"AtAPageBeforeTheNextRecord", 40, 10, 3 * 4096},
                      CutCase{"AtARecordsEdge", 40, 10, 10 * 1567},
                      // Records still in the file read whole first.
                      CutCase{"InsideALaterRecord", 40, 10, 40000},
                      CutCase{"InsideTheLastRecord", 40, 10, 39 * 1567 + 100}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return p.param.name; });

// Every record read, then the file cut: the pass's end finds it shorter
// than what was read, and fails as the last read would have.
TEST_F(UserFileMapping, CutAfterTheLastReadFailsAtTheEnd) {
  Put(path_, Records(20));
  RecordFile file;
  OpenMapped(file);
  const unsigned char* record = nullptr;
  for (int k = 0; k < 20; ++k) ASSERT_FALSE(file.ReadInPlace(record)) << k;
  ASSERT_EQ(::truncate(path_.c_str(), 10 * static_cast<long>(kRecord) + 5), 0);
  bool atEnd = false;
  Outcome outcome = file.AtEnd(atEnd);
  EXPECT_EQ(outcome.number, zelto::platform::kShortRead);
  EXPECT_EQ(outcome.op, Op::kRead);
}

// The failure stop of that read: the run ends with 100, the user file's
// read in the stage that read it.
TEST_F(UserFileMapping, CutUnderAPassStopsTheRunWith100) {
  Put(path_, Records(40));
  EXPECT_EXIT(
      {
        RecordFile file;
        OpenMapped(file);
        const unsigned char* record = nullptr;
        zelto::Check(file.ReadInPlace(record), zelto::Stage::kUploadExtraction, 2);
        if (::truncate(path_.c_str(), 0) != 0) ::_exit(1);
        zelto::Check(file.ReadInPlace(record), zelto::Stage::kUploadExtraction, 2);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(100), "");
}

// What the passes read when the user file changes between them: the file
// as it is when the pass opens it.
struct ChangeCase {
  const char* name;
  void (*change)(const std::string& path);
  int records;  // the pass after reads these whole, then the file ends
  int first;    // with these marks
  bool endsShort;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangeBetweenPasses : public UserFileMapping, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeBetweenPasses, TheNextPassReadsTheFileAsItIsThen) {
  const ChangeCase c = GetParam();
  Put(path_, Records(20));
  RecordFile file;
  OpenMapped(file);
  const unsigned char* record = nullptr;
  bool atEnd = false;
  for (int k = 0; k < 20; ++k) ASSERT_FALSE(file.ReadInPlace(record)) << k;
  ASSERT_FALSE(file.AtEnd(atEnd));
  ASSERT_TRUE(atEnd);
  ASSERT_FALSE(file.Close());

  c.change(path_);

  OpenMapped(file);
  int k = 0;
  for (;; ++k) {
    ASSERT_FALSE(file.AtEnd(atEnd)) << k;
    if (atEnd) break;
    Outcome outcome = file.ReadInPlace(record);
    if (c.endsShort && k == c.records) {
      EXPECT_EQ(outcome.number, zelto::platform::kShortRead);
      break;
    }
    ASSERT_FALSE(outcome) << k;
    EXPECT_TRUE(Whole(record, Mark(k, c.first))) << k;
  }
  EXPECT_EQ(k, c.records);
  EXPECT_FALSE(file.Close());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeBetweenPasses,
    ::testing::Values(
        ChangeCase{"Unchanged", [](const std::string&) {}, 20, 0, false},
        // Another file of the same size put in its place.
        ChangeCase{"ReplacedBySameSize",
                   [](const std::string& path) {
                     Put(path + ".new", Records(20, 100));
                     ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
                   },
                   20, 100, false},
        // The same file cut inside a record: the old mapping would read
        // that record as zeros past the cut.
        ChangeCase{"CutInPlace",
                   [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 5 * 1567 + 783), 0); }, 5, 0,
                   true},
        ChangeCase{"GrownInPlace", [](const std::string& path) { Append(path, Records(10, 20)); }, 30, 0, false},
        ChangeCase{"RewrittenInPlace", [](const std::string& path) { Put(path, Records(20, 50)); }, 20, 50, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.name; });

}  // namespace
