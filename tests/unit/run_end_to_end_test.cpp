// Whole runs of the real program in scratch directories, as cron runs it:
// no terminal, no standard input. What a run leaves behind, where the
// bulletins go, and how a bulletin that cannot be written stops the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bulletin_checks.hpp"

namespace {

using namespace zelto::testing;

// Runs the program in a scratch directory on a user file made from the golden table, and compares
// its exit status, its output and the files it leaves with what is expected. Set-up makes
// users.dat and loads both golden bulletins but writes no configuration, so a test that needs one
// writes it before its run. BulletinStop reuses this set-up for a table of paths at which a
// bulletin fails. A completed run must leave none of the work files, a run stopped at a bulletin
// all of them.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeUsers(dir_.path(), {"-o", "users.dat", kGoldenDir + "/users.tsv"});
    plain_ = ReadFile(kGoldenDir + "/plain.expected");
    ansi_ = ReadFile(kGoldenDir + "/ansi.expected");
  }
  // Looks at each name on its own, so a run that leaves just some of the files fails whichever way
  // it is asked.
  void ExpectWorkFiles(bool present) {
    for (const char* name : kWorkFileNames) EXPECT_EQ(Exists(dir_ / name), present) << name;
  }

  Scratch dir_;
  std::string plain_;
  std::string ansi_;
};

TEST_F(EndToEnd, CompleteRunLeavesBulletinsOnly) {
  WriteConfig(dir_.path(), "users.dat", "ansi.ans", "plain.txt");
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  ExpectWorkFiles(false);
  EXPECT_EQ(ReadFile(dir_ / "plain.txt"), plain_);
  EXPECT_EQ(ReadFile(dir_ / "ansi.ans"), ansi_);
}

TEST_F(EndToEnd, OldBulletinsAreReplaced) {
  // Should the old file not be truncated, any of these 5000 bytes beyond the new text would show
  // in the comparison.
  WriteFile(dir_ / "plain.txt", std::string(5000, 'p'));
  WriteFile(dir_ / "ansi.ans", std::string(5000, 'a'));
  WriteConfig(dir_.path(), "users.dat", "ansi.ans", "plain.txt");
  ASSERT_EQ(RunZelto(dir_.path()).status, 0);
  EXPECT_EQ(ReadFile(dir_ / "plain.txt"), plain_);
  EXPECT_EQ(ReadFile(dir_ / "ansi.ans"), ansi_);
}

struct StopCase {
  // Doubles as the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* label;
  const char* ansi;
  const char* plain;
  // The number in it is the exit status again; 000D appears where the plain bulletin fails and
  // 000E where the ANSI one does.
  const char* report;
  int status;
  bool plainComplete;  // the plain bulletin was closed before the stop
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class BulletinStop : public EndToEnd, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BulletinStop, ReportStatusAndFilesLeft) {
  const StopCase& c = GetParam();
  // Opening /dev/full works but writing to it fails for lack of space, which is why those cases
  // expect 101 and not 3.
  if (std::string(c.ansi) == "/dev/full" || std::string(c.plain) == "/dev/full") {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  }
  WriteConfig(dir_.path(), "users.dat", c.ansi, c.plain);
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.report);
  // Nothing is cleaned up after a stop.
  ExpectWorkFiles(true);
  if (c.plainComplete) {
    EXPECT_EQ(ReadFile(dir_ / "plain.txt"), plain_);
  } else {
    // A bulletin not yet begun is not written at all.
    EXPECT_FALSE(Exists(dir_ / "ansi.ans"));
  }
}

// With both directories missing the report is that of the plain one, which shows that the plain
// bulletin is begun first.
INSTANTIATE_TEST_SUITE_P(Cases, BulletinStop,
                         ::testing::Values(StopCase{"PlainDirectoryMissing", "ansi.ans", "nodir/plain.txt",
                                                    "Runtime error 003 at 000D:0102.\r\n", 3, false},
                                           StopCase{"BothDirectoriesMissing", "nodir/ansi.ans", "nodir/plain.txt",
                                                    "Runtime error 003 at 000D:0102.\r\n", 3, false},
                                           StopCase{"AnsiDirectoryMissing", "nodir/ansi.ans", "plain.txt",
                                                    "Runtime error 003 at 000E:0102.\r\n", 3, true},
                                           StopCase{"PlainOnFullDisk", "ansi.ans", "/dev/full",
                                                    "Runtime error 101 at 000D:0104.\r\n", 101, false},
                                           StopCase{"AnsiOnFullDisk", "/dev/full", "plain.txt",
                                                    "Runtime error 101 at 000E:0104.\r\n", 101, true}),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return p.param.label; });

TEST_F(EndToEnd, EmptyPathsPutBothBulletinsOnStandardOutput) {
  WriteConfig(dir_.path(), "users.dat", "", "");
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 0);
  // Comparing inside EXPECT_TRUE keeps a failure message to a size instead of two whole bulletins.
  EXPECT_TRUE(run.out == plain_ + ansi_) << "plain first, then ANSI, nothing else; got " << run.out.size() << " bytes";
  ExpectWorkFiles(false);
}

TEST_F(EndToEnd, EmptyAnsiPathPutsOnlyTheAnsiBulletinOnStandardOutput) {
  WriteConfig(dir_.path(), "users.dat", "", "plain.txt");
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == ansi_);
  EXPECT_EQ(ReadFile(dir_ / "plain.txt"), plain_);
}

TEST_F(EndToEnd, SameFileForBothHoldsTheAnsiBulletinAlone) {
  WriteConfig(dir_.path(), "users.dat", "bulletin.txt", "bulletin.txt");
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 0);
  // The ANSI bulletin is written second and replaces the plain one instead of being added to it.
  EXPECT_TRUE(ReadFile(dir_ / "bulletin.txt") == ansi_);
}

TEST_F(EndToEnd, StandardOutputRedirectedToAFileStaysEmpty) {
  WriteConfig(dir_.path(), "users.dat", "ansi.ans", "plain.txt");
  const std::string captured = dir_ / "stdout.txt";
  int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Output goes to the descriptor, so the captured file is checked below instead of run.out.
  Ending run = RunZelto(dir_.path(), fd);
  ::close(fd);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(captured), "");
  EXPECT_EQ(ReadFile(dir_ / "plain.txt"), plain_);
}

TEST_F(EndToEnd, MissingConfigurationStopsBeforeAnything) {
  // The user file is in place and only the configuration is absent, so the stop can be put down to
  // that.
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "Runtime error 002 at 0001:0101.\r\n");
  ExpectWorkFiles(false);
}

// Paths reach the file system as configured: trailing spaces kept, a long
// line cut to 79 characters.
TEST_F(EndToEnd, PathsKeepTheirSpacesAndAreCutAt79) {
  // After the rename no file is called users.dat without the space, so a run that dropped it would
  // not find its input.
  std::filesystem::rename(dir_ / "users.dat", dir_ / "users.dat ");
  WriteConfig(dir_.path(), "users.dat ", "ansi.ans ", std::string(300, 'p'));
  Ending run = RunZelto(dir_.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadFile(dir_ / "ansi.ans "), ansi_);
  EXPECT_EQ(ReadFile(dir_ / std::string(79, 'p')), plain_);
  EXPECT_FALSE(Exists(dir_ / "ansi.ans"));
}

}  // namespace
