// The census: how many users a user file gives, and how a user file too
// short to hold the BBS's two leading records, or ending in part of a
// record, stops the run before anything else happens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/census.hpp"
#include "common/configuration.hpp"
#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace {

using namespace zelto::testing;

constexpr std::size_t kRecord = 1567;

struct CountCase {
  long users;  // records after the two leading ones
  int expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.users << " users"; }

class CensusCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CensusCount, CountsWholeRecordsAfterTheFirstTwo) {
  const CountCase c = GetParam();
  Scratch dir;
  MakeUsers(dir.path(), {"--random", std::to_string(c.users), "--seed", "7", "-o", "users.dat"});
  ASSERT_EQ(std::filesystem::file_size(dir / "users.dat"), (static_cast<std::size_t>(c.users) + 2) * kRecord);
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  {
    CwdGuard inside(dir.path());
    zelto::ConfigurationStage();
    zelto::Census();
    EXPECT_EQ(*zelto::gUserCount, c.expected);
    EXPECT_TRUE(zelto::gUserFile->IsOpen());
    // Left at its end: there is nothing more to read.
    bool atEnd = false;
    EXPECT_FALSE(zelto::gUserFile->AtEnd(atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_FALSE(zelto::gUserFile->Close());
  }
  // The census creates nothing.
  for (const char* name : kWorkFileNames) EXPECT_FALSE(Exists(dir / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Counts, CensusCount,
                         ::testing::Values(CountCase{0, 0}, CountCase{1, 1}, CountCase{1024, 1024},
                                           CountCase{1025, 1024}, CountCase{1026, 1024}),
                         [](const ::testing::TestParamInfo<CountCase>& p) {
                           return "Users" + std::to_string(p.param.users);
                         });

// A short user file, run through the real program: the report is the only
// thing on standard output, standard error says what is wrong with the
// file, and no work file is made.
struct ShortCase {
  const char* label;
  std::size_t bytes;
  const char* why;  // after "zelto: cannot read the user file "users.dat": "
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.label; }

class CensusShortFile : public ::testing::TestWithParam<ShortCase> {};

TEST_P(CensusShortFile, StopsWithShortRead) {
  Scratch dir;
  MakeUsers(dir.path(), {"--random", "3", "--seed", "1", "-o", "full.dat"});
  WriteFile(dir / "users.dat", ReadFile(dir / "full.dat").substr(0, GetParam().bytes));
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  Ending run = RunZelto(dir.path());
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, "Runtime error 100 at 0002:0103.\r\n");
  EXPECT_EQ(run.err, std::string("zelto: cannot read the user file \"users.dat\": ") + GetParam().why + "\n");
  for (const char* name : kWorkFileNames) EXPECT_FALSE(Exists(dir / name)) << name;
  EXPECT_FALSE(Exists(dir / "ansi.ans"));
  EXPECT_FALSE(Exists(dir / "plain.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CensusShortFile,
    ::testing::Values(ShortCase{"Empty", 0,
                                "it is empty; a user file starts with the two records that the BBS keeps "
                                "for itself"},
                      ShortCase{"OneRecord", kRecord,
                                "it holds only one record; a user file starts with the two records that the "
                                "BBS keeps for itself"},
                      ShortCase{"OneRecordAndABit", kRecord + 1,
                                "it is 1568 bytes, not a whole number of 1567-byte records"},
                      ShortCase{"TwoRecordsAnd100Bytes", 2 * kRecord + 100,
                                "it is 3234 bytes, not a whole number of 1567-byte records"},
                      ShortCase{"ThreeRecordsAnd1566Bytes", 4 * kRecord - 1,
                                "it is 6267 bytes, not a whole number of 1567-byte records"}),
    [](const ::testing::TestParamInfo<ShortCase>& p) { return p.param.label; });

// The same stops in-process: the failure stop ends the process with the
// error number as its status, and says why on standard error.
struct DeathCase {
  const char* label;
  std::size_t bytes;  // of the user file, or none when kNoFile
  int status;
  const char* words;
};
constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.label; }

class CensusDeathTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(CensusDeathTest, EndsTheProcessWithItsNumberAndWords) {
  const DeathCase& c = GetParam();
  Scratch dir;
  if (c.bytes != kNoFile) {
    MakeUsers(dir.path(), {"--random", "0", "-o", "full.dat"});
    WriteFile(dir / "users.dat", ReadFile(dir / "full.dat").substr(0, c.bytes));
  }
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  CwdGuard inside(dir.path());
  zelto::ConfigurationStage();
  EXPECT_EXIT(zelto::Census(), ::testing::ExitedWithCode(c.status), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, CensusDeathTest,
    ::testing::Values(
        DeathCase{"OneRecord", kRecord, 100, "cannot read the user file \"users.dat\": it holds only one record"},
        DeathCase{"NoUserFile", kNoFile, 2, "cannot open the user file \"users.dat\": No such file or directory"}),
    [](const ::testing::TestParamInfo<DeathCase>& p) { return p.param.label; });

// An empty line 1 makes standard input the user file. Standard input cannot
// be taken back to its start, so a run on it can never finish: it stops in
// the census when there are fewer than two records, else in the upload
// extraction, which finds the census has read everything already.
class CensusStandardInput : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeUsers(dir_.path(), {"--random", "20", "--seed", "3", "-o", "input.dat"});
    WriteConfig(dir_.path(), "", "ansi.ans", "plain.txt");
  }
  Scratch dir_;
};

TEST_F(CensusStandardInput, NothingOnStandardInputStopsTheCensus) {
  Ending run = RunZelto(dir_.path());  // standard input is /dev/null
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, "Runtime error 100 at 0002:0103.\r\n");
}

TEST_F(CensusStandardInput, RedirectedFileStopsTheUploadExtraction) {
  int fd = ::open((dir_ / "input.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Ending run = RunZelto(dir_.path(), -1, fd);
  ::close(fd);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, "Runtime error 100 at 0003:0203.\r\n");
  EXPECT_FALSE(Exists(dir_ / "plain.txt"));
}

// A pipe has no size to measure the position against: the census reads it
// until its writer is done, like a redirected file, and the upload
// extraction then finds nothing left. Once this ended in a complete run
// with an empty bulletin.
TEST_F(CensusStandardInput, PipeStopsWithShortReadLikeAFile) {
  const std::string input = ReadFile(dir_ / "input.dat");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_LT(input.size(), 65536u);  // fits in the pipe before the program reads
  ASSERT_EQ(::write(pipeFds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(pipeFds[1]);
  Ending run = RunZelto(dir_.path(), -1, pipeFds[0]);
  ::close(pipeFds[0]);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, "Runtime error 100 at 0003:0203.\r\n");
  EXPECT_FALSE(Exists(dir_ / "plain.txt"));
}

}  // namespace
