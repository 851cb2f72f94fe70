// The census: how many users a user file gives, and how a user file too
// short to hold the BBS's two leading records, or ending in part of a
// record, stops the run before anything else happens.
#include <gtest/gtest.h>

#include <string>

#include "run/census.hpp"
#include "run/configuration.hpp"
#include "run_support.hpp"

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
  ScratchDir dir;
  MakeUsers(dir.path(), {"--random", std::to_string(c.users), "--seed", "7", "-o", "users.dat"});
  ASSERT_EQ(std::filesystem::file_size(dir / "users.dat"), (static_cast<std::size_t>(c.users) + 2) * kRecord);
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  {
    CwdGuard inside(dir.path());
    zelto::ConfigurationStage();
    zelto::Census();
    EXPECT_EQ(zelto::gUserCount, c.expected);
    EXPECT_TRUE(zelto::gUserFile.IsOpen());
    // Left at its end: there is nothing more to read.
    bool atEnd = false;
    EXPECT_FALSE(zelto::gUserFile.AtEnd(atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_FALSE(zelto::gUserFile.Close());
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
// thing on standard output, and no work file is made.
struct ShortCase {
  const char* label;
  std::size_t bytes;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.label; }

class CensusShortFile : public ::testing::TestWithParam<ShortCase> {};

TEST_P(CensusShortFile, StopsWithShortRead) {
  ScratchDir dir;
  MakeUsers(dir.path(), {"--random", "3", "--seed", "1", "-o", "full.dat"});
  WriteFile(dir / "users.dat", ReadFile(dir / "full.dat").substr(0, GetParam().bytes));
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  RunResult run = RunZelto(dir.path());
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.out, "Runtime error 100 at 0002:0103.\r\n");
  EXPECT_EQ(run.err, "");
  for (const char* name : kWorkFileNames) EXPECT_FALSE(Exists(dir / name)) << name;
  EXPECT_FALSE(Exists(dir / "ansi.ans"));
  EXPECT_FALSE(Exists(dir / "plain.txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, CensusShortFile,
                         ::testing::Values(ShortCase{"Empty", 0}, ShortCase{"OneRecord", kRecord},
                                           ShortCase{"OneRecordAndABit", kRecord + 1},
                                           ShortCase{"TwoRecordsAnd100Bytes", 2 * kRecord + 100},
                                           ShortCase{"ThreeRecordsAnd1566Bytes", 4 * kRecord - 1}),
                         [](const ::testing::TestParamInfo<ShortCase>& p) { return p.param.label; });

// The same stop in-process: the failure stop ends the process with the
// error number as its status.
TEST(CensusDeathTest, OneRecordEndsTheProcessWith100) {
  ScratchDir dir;
  MakeUsers(dir.path(), {"--random", "0", "-o", "full.dat"});
  WriteFile(dir / "users.dat", ReadFile(dir / "full.dat").substr(0, kRecord));
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  CwdGuard inside(dir.path());
  zelto::ConfigurationStage();
  EXPECT_EXIT(zelto::Census(), ::testing::ExitedWithCode(100), "");
}

TEST(CensusDeathTest, MissingUserFileEndsTheProcessWith2) {
  ScratchDir dir;
  WriteConfig(dir.path(), "nobody.dat", "ansi.ans", "plain.txt");
  CwdGuard inside(dir.path());
  zelto::ConfigurationStage();
  EXPECT_EXIT(zelto::Census(), ::testing::ExitedWithCode(2), "");
}

}  // namespace
