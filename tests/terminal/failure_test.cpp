// Failure stops as the sysop sees them with standard output on the terminal.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"

namespace zelto::terminal {
namespace {

struct EarlyFailure {
  const char* name;
  std::function<void(const Workspace&)> prepare;
  bool inputFromTerminal;
  const char* report;
  int status;
};

void PrintTo(const EarlyFailure& c, std::ostream* out) { *out << c.name; }

void NoUsers(const Workspace& work, const std::string& table) {
  work.Users("users.dat", {}, table);
}

// Failures before the screen is cleared: the report follows what the
// terminal showed, and nothing else appears.
class StopBeforeTheBanner : public testing::TestWithParam<EarlyFailure> {};

TEST_P(StopBeforeTheBanner, OnlyTheReportFollowsTheOldScreen) {
  const EarlyFailure& c = GetParam();
  Workspace work;
  c.prepare(work);
  Screen screen;
  ShowPrompt(screen);
  Session run(screen, work.Zelto("", c.inputFromTerminal));
  EXPECT_EQ(run.Wait(), c.status);

  EXPECT_EQ(screen.Row(1), kPromptLine);
  EXPECT_EQ(screen.Row(2), c.report);
  for (int column = 1; column <= Width(c.report); ++column) {
    Cell cell = screen.At(column, 2);
    EXPECT_EQ(cell.foreground, kDefaultColour) << "column " << column;
    EXPECT_EQ(cell.background, kDefaultColour) << "column " << column;
  }
  ExpectBlankRows(screen, 3, kRows);
  EXPECT_EQ(screen.Cursor().column, 1);
  EXPECT_EQ(screen.Cursor().row, 3);
  EXPECT_EQ(screen.Scrolled(), 0);
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

void Truncate(const Workspace& work, const std::string& name, std::size_t size) {
  work.Write(name, work.Read(name).substr(0, size));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StopBeforeTheBanner,
    testing::Values(
        EarlyFailure{"NoConfiguration", [](const Workspace&) {}, true, "Runtime error 002 at 0001:0101.", 2},
        EarlyFailure{"NoUserFile",
                     [](const Workspace& work) { work.Config("missing.dat", "top15.ans", "top15.txt"); }, true,
                     "Runtime error 002 at 0002:0101.", 2},
        EarlyFailure{"NoUserFileDirectory",
                     [](const Workspace& work) { work.Config("gone/users.dat", "top15.ans", "top15.txt"); }, true,
                     "Runtime error 003 at 0002:0101.", 3},
        EarlyFailure{"EmptyUserFile",
                     [](const Workspace& work) {
                       work.Write("users.dat", "");
                       work.Config("users.dat", "top15.ans", "top15.txt");
                     },
                     true, "Runtime error 100 at 0002:0103.", 100},
        EarlyFailure{"OneRecord",
                     [](const Workspace& work) {
                       NoUsers(work, "");
                       Truncate(work, "users.dat", 1567);
                       work.Config("users.dat", "top15.ans", "top15.txt");
                     },
                     true, "Runtime error 100 at 0002:0103.", 100},
        EarlyFailure{"TwoRecordsAndAPart",
                     [](const Workspace& work) {
                       NoUsers(work, "@tail 100\n");
                       work.Config("users.dat", "top15.ans", "top15.txt");
                     },
                     true, "Runtime error 100 at 0002:0103.", 100},
        EarlyFailure{"UsersAndAPartialRecord",
                     [](const Workspace& work) {
                       NoUsers(work, "Night Owl\t10\t20\t30\nLone Wolf\t1\t2\t3\n@tail 1566\n");
                       work.Config("users.dat", "top15.ans", "top15.txt");
                     },
                     true, "Runtime error 100 at 0002:0103.", 100},
        // An empty line 1 reads the user file from standard input; from the
        // terminal the census would wait for typing, so it gets /dev/null.
        EarlyFailure{"UserFileFromEmptyStandardInput",
                     [](const Workspace& work) { work.Config("", "top15.ans", "top15.txt"); }, false,
                     "Runtime error 100 at 0002:0103.", 100}),
    [](const testing::TestParamInfo<EarlyFailure>& param) { return std::string(param.param.name); });

struct LateFailure {
  const char* name;
  const char* fault;  // ZELTO_FAULT for the fault-injection build, or nullptr for zelto itself
  const char* ansi;
  const char* plain;
  int row;            // where the failing stage wrote its message
  const char* shown;  // that row in the end: the message so far, then the report
  int status;
  // With standard output redirected: the report that file must hold, alone.
  const char* redirectedReport = nullptr;
};

void PrintTo(const LateFailure& c, std::ostream* out) { *out << c.name; }

// A failure after the screen was cleared: the report continues the row of
// the failing stage, or takes row 18 where the cursor rests after the
// second banner; the rows above stay as the stages left them.
class StopAfterTheClear : public testing::TestWithParam<LateFailure> {};

TEST_P(StopAfterTheClear, ReportContinuesTheFailingStagesRow) {
  const LateFailure& c = GetParam();
  Workspace work;
  work.Users("users.dat", {"--random", "20", "--seed", "5"});
  work.Config("users.dat", c.ansi, c.plain);
  Screen screen;
  ShowPrompt(screen);
  Launch launch = work.Zelto(c.redirectedReport != nullptr ? "stdout.txt" : "");
  if (c.fault != nullptr) {
    launch.argv = {ZELTO_FAULTY};
    launch.environment = {std::string("ZELTO_FAULT=") + c.fault};
  }
  Session run(screen, launch);
  EXPECT_EQ(run.Wait(), c.status);

  for (const ExpectedRow& row : Transcript(20)) {
    if (row.row >= c.row) break;
    SCOPED_TRACE("row " + std::to_string(row.row));
    ExpectRow(screen, row);
  }
  EXPECT_EQ(screen.Row(c.row), c.shown);
  ExpectBlankRows(screen, c.row + 1, kRows);
  if (c.redirectedReport != nullptr) {
    EXPECT_EQ(work.Read("stdout.txt"), std::string(c.redirectedReport) + "\r\n");
    EXPECT_EQ(screen.Cursor().column, Width(c.shown) + 1);
    EXPECT_EQ(screen.Cursor().row, c.row);
  } else {
    EXPECT_EQ(screen.Cursor().column, 1);
    EXPECT_EQ(screen.Cursor().row, c.row + 1);
  }
  EXPECT_EQ(screen.Scrolled(), 0);
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StopAfterTheClear,
    testing::Values(
        LateFailure{"UploadDataNotCreated", "1:EACCES:create", "top15.ans", "top15.txt", 5,
                    "Getting Upload Data... Runtime error 005 at 0003:0102.", 5},
        LateFailure{"UploadRankingNotCreated", "4:EACCES:create", "top15.ans", "top15.txt", 8,
                    "Calculating Upload Quality Points... Sorting... Runtime error 005 at 0007:0202.", 5},
        LateFailure{"TotalsNotCreated", "7:EACCES:create", "top15.ans", "top15.txt", 11,
                    "Calculating Total Quality Points...Runtime error 005 at 000A:0102.", 5},
        LateFailure{"TotalsNotCreatedOutputRedirected", "7:EACCES:create", "top15.ans", "top15.txt", 11,
                    "Calculating Total Quality Points...", 5, "Runtime error 005 at 000A:0102."},
        LateFailure{"TopFifteenNotCreated", "8:EACCES:create", "top15.ans", "top15.txt", 12,
                    "Calculating Top 15 All-Around Users... Runtime error 005 at 000B:0202.", 5},
        LateFailure{"PlainBulletinDirectoryMissing", nullptr, "top15.ans", "gone/top15.txt", 18,
                    "Runtime error 003 at 000D:0102.", 3},
        LateFailure{"PlainBulletinDirectoryMissingOutputRedirected", nullptr, "top15.ans", "gone/top15.txt", 18,
                    "", 3, "Runtime error 003 at 000D:0102."},
        LateFailure{"AnsiBulletinDirectoryMissing", nullptr, "gone/top15.ans", "top15.txt", 18,
                    "Runtime error 003 at 000E:0102.", 3},
        LateFailure{"WorkFileGoneAtCleanUp", "1:ENOENT:delete", "top15.ans", "top15.txt", 18,
                    "Runtime error 002 at 000F:0107.", 2}),
    [](const testing::TestParamInfo<LateFailure>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelto::terminal
