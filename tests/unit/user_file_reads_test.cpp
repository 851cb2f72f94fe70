// The user file read in pieces: a file cut short under the reads fails the
// read of the first record it no longer holds as the short read it is, and a
// pass reads the file as it is when the pass opens it.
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
#include "platform/record_reader.hpp"
#include "support/scratch.hpp"

namespace {

using namespace zelto::testing;
using zelto::platform::Op;
using zelto::platform::Outcome;
using zelto::platform::RecordReader;

constexpr std::size_t kRecord = 1567;
// The name's first and last byte, the uploads' first and the posts' last.
constexpr std::array<std::size_t, 4> kLookedAt = {0, 36, 409, 430};
// A reader's own buffer holds 26 records: a file of 100 is read in four pieces.
constexpr int kRecords = 100;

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
  return std::all_of(kLookedAt.begin(), kLookedAt.end(),
                     [&](std::size_t offset) { return record[offset] == static_cast<unsigned char>(mark); });
}

class UserFileReads : public ::testing::Test {
 protected:
  void Open(RecordReader& file) { ASSERT_FALSE(file.Open(path_.c_str(), kRecord)); }

  Scratch dir_{"reads"};
  std::string path_ = (dir_ / "users.dat").string();
};

struct CutCase {
  const char* name;
  int readBefore;  // records read before the cut
  long cutAt;      // the file's size after the cut
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutUnderTheReads : public UserFileReads, public ::testing::WithParamInterface<CutCase> {};

// Every record read is the file's own, whole; the first read of a record
// that the file no longer holds whole fails with 100, no later than the
// record cut, and no earlier than the end of what was read before the cut
// (a read already made saw the file as it was).
TEST_P(CutUnderTheReads, FailsAsAShortRead) {
  const CutCase c = GetParam();
  Put(path_, Records(kRecords));
  RecordReader file;
  Open(file);
  const unsigned char* record = nullptr;
  for (int k = 0; k < c.readBefore; ++k) {
    ASSERT_FALSE(file.ReadInBuffer(record)) << k;
    ASSERT_TRUE(Whole(record, Mark(k, 0))) << k;
  }
  ASSERT_EQ(::truncate(path_.c_str(), c.cutAt), 0);
  const long firstCut = c.cutAt / static_cast<long>(kRecord);  // the first record not whole
  int k = c.readBefore;
  Outcome outcome;
  for (; k < kRecords; ++k) {
    outcome = file.ReadInBuffer(record);
    if (outcome) break;
    EXPECT_TRUE(Whole(record, Mark(k, 0))) << k;
  }
  EXPECT_EQ(outcome.number, zelto::platform::kShortRead) << "at record " << k;
  EXPECT_EQ(outcome.op, Op::kRead);
  EXPECT_LE(k, std::max<long>(firstCut, 26));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutUnderTheReads,
                         ::testing::Values(CutCase{"ToNothing", 10, 0}, CutCase{"AtARecordsEdge", 10, 60L * 1567},
                                           CutCase{"InsideALaterRecord", 10, 60 * 1567 + 700},
                                           CutCase{"InsideTheLastRecord", 30, 99 * 1567 + 100}),
                         [](const ::testing::TestParamInfo<CutCase>& p) { return p.param.name; });

// The failure stop of that read: the run ends with 100, the user file's
// read in the stage that read it.
TEST_F(UserFileReads, CutUnderAPassStopsTheRunWith100) {
  Put(path_, Records(kRecords));
  EXPECT_EXIT(
      {
        RecordReader file;
        Open(file);
        const unsigned char* record = nullptr;
        zelto::Check(file.ReadInBuffer(record), zelto::Stage::kUploadExtraction, 2);
        if (::truncate(path_.c_str(), 0) != 0) ::_exit(1);
        for (int k = 1; k < kRecords; ++k) zelto::Check(file.ReadInBuffer(record), zelto::Stage::kUploadExtraction, 2);
        ::_exit(0);
      },
      // The reader here is not the census's, so the words know no path of it.
      ::testing::ExitedWithCode(100), "zelto: cannot read the user file");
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

class ChangeBetweenPasses : public UserFileReads, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeBetweenPasses, TheNextPassReadsTheFileAsItIsThen) {
  const ChangeCase c = GetParam();
  Put(path_, Records(20));
  RecordReader file;
  Open(file);
  const unsigned char* record = nullptr;
  bool atEnd = false;
  for (int k = 0; k < 20; ++k) ASSERT_FALSE(file.ReadInBuffer(record)) << k;
  ASSERT_FALSE(file.AtEnd(atEnd));
  ASSERT_TRUE(atEnd);
  ASSERT_FALSE(file.Close());

  c.change(path_);

  Open(file);
  int k = 0;
  for (;; ++k) {
    ASSERT_FALSE(file.AtEnd(atEnd)) << k;
    if (atEnd) break;
    Outcome outcome = file.ReadInBuffer(record);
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
        // The same file cut inside a record.
        ChangeCase{"CutInPlace",
                   [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 5 * 1567 + 783), 0); }, 5, 0, true},
        ChangeCase{"GrownInPlace", [](const std::string& path) { Append(path, Records(10, 20)); }, 30, 0, false},
        ChangeCase{"RewrittenInPlace", [](const std::string& path) { Put(path, Records(20, 50)); }, 20, 50, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return p.param.name; });

}  // namespace
