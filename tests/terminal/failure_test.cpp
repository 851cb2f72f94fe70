// Failure stops as the sysop sees them, in one table: where the report
// lands on the screen, what stays around it, and the exit status.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"

namespace zelto::terminal {
namespace {

using Prepare = std::function<void(const Workspace&)>;

struct FailureCase {
  const char* name;
  Prepare prepare;
  const char* fault;  // ZELTO_FAULT for the fault-injection build, or nullptr for zelto itself
  int row;            // the row the report continues: 2, right under the old screen, when
                      // the run stops before the screen is cleared
  const char* shown;  // that row in the end: the failing stage's text so far, then the report
  int status;
  // With standard output redirected: the report that file must hold, alone.
  const char* redirectedReport = nullptr;
  bool inputFromTerminal = true;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

Prepare Run(const std::string& users, const std::string& ansi, const std::string& plain,
            const Prepare& files = [](const Workspace&) {}) {
  return [=](const Workspace& work) {
    files(work);
    work.Config(users, ansi, plain);
  };
}

Prepare Users(const std::string& table) {
  return [=](const Workspace& work) { work.Users("users.dat", {}, table); };
}

const Prepare kTwentyUsers = [](const Workspace& work) { work.Users("users.dat", {"--random", "20", "--seed", "5"}); };
const Prepare kOneRecord = [](const Workspace& work) {
  work.Users("users.dat", {}, "# no users\n");
  work.Write("users.dat", work.Read("users.dat").substr(0, 1567));
};
const Prepare kEmptyFile = [](const Workspace& work) { work.Write("users.dat", ""); };

class FailureStop : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureStop, ReportWhereTheRunStopped) {
  const FailureCase& c = GetParam();
  Workspace work;
  c.prepare(work);
  Screen screen;
  ShowPrompt(screen);
  Launch launch = work.Zelto(c.redirectedReport != nullptr ? "stdout.txt" : "", c.inputFromTerminal);
  if (c.fault != nullptr) {
    launch.argv = {ZELTO_FAULTY};
    launch.environment = {std::string("ZELTO_FAULT=") + c.fault};
  }
  Session run(screen, launch);
  EXPECT_EQ(run.Wait(), c.status);

  if (c.row == 2) {
    // Stopped before the clear: the old screen stays, the report follows it
    // in the terminal's own colours.
    EXPECT_EQ(screen.Row(1), kPromptLine);
    for (int column = 1; column <= Width(c.shown); ++column) {
      EXPECT_EQ(screen.At(column, 2).foreground, kDefaultColour) << "column " << column;
      EXPECT_EQ(screen.At(column, 2).background, kDefaultColour) << "column " << column;
    }
  } else {
    for (const ExpectedRow& row : Transcript(20)) {
      if (row.row >= c.row) break;
      SCOPED_TRACE("row " + std::to_string(row.row));
      ExpectRow(screen, row);
    }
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
    Terminal, FailureStop,
    testing::Values(
        // Before the screen is cleared.
        FailureCase{"NoConfiguration", [](const Workspace&) {}, nullptr, 2, "Runtime error 002 at 0001:0101.", 2},
        FailureCase{"NoUserFile", Run("missing.dat", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 002 at 0002:0101.", 2},
        FailureCase{"NoUserFileDirectory", Run("gone/users.dat", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 003 at 0002:0101.", 3},
        FailureCase{"EmptyUserFile", Run("users.dat", "top15.ans", "top15.txt", kEmptyFile), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100},
        FailureCase{"OneRecord", Run("users.dat", "top15.ans", "top15.txt", kOneRecord), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100},
        FailureCase{"TwoRecordsAndAPart", Run("users.dat", "top15.ans", "top15.txt", Users("@tail 100\n")),
                    nullptr, 2, "Runtime error 100 at 0002:0103.", 100},
        FailureCase{"UsersAndAPartialRecord",
                    Run("users.dat", "top15.ans", "top15.txt",
                        Users("Night Owl\t10\t20\t30\nLone Wolf\t1\t2\t3\n@tail 1566\n")),
                    nullptr, 2, "Runtime error 100 at 0002:0103.", 100},
        // An empty line 1 reads the user file from standard input; from the
        // terminal the census would wait for typing, so it gets /dev/null.
        FailureCase{"UserFileFromEmptyStandardInput", Run("", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100, nullptr, false},
        // In a stage: the report continues the stage's row, right after its text.
        FailureCase{"UploadDataNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create", 5, "Getting Upload Data... Runtime error 005 at 0003:0102.", 5},
        FailureCase{"UploadRankingNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "4:EACCES:create", 8,
                    "Calculating Upload Quality Points... Sorting... Runtime error 005 at 0007:0202.", 5},
        FailureCase{"TotalsNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "7:EACCES:create", 11, "Calculating Total Quality Points...Runtime error 005 at 000A:0102.", 5},
        FailureCase{"TotalsNotCreatedOutputRedirected", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "7:EACCES:create", 11, "Calculating Total Quality Points...", 5,
                    "Runtime error 005 at 000A:0102."},
        FailureCase{"TopFifteenNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "8:EACCES:create", 12, "Calculating Top 15 All-Around Users... Runtime error 005 at 000B:0202.",
                    5},
        // After the second banner: row 18, where the cursor rests.
        FailureCase{"PlainBulletinDirectoryMissing", Run("users.dat", "top15.ans", "gone/top15.txt", kTwentyUsers),
                    nullptr, 18, "Runtime error 003 at 000D:0102.", 3},
        FailureCase{"PlainBulletinDirectoryMissingOutputRedirected",
                    Run("users.dat", "top15.ans", "gone/top15.txt", kTwentyUsers), nullptr, 18, "", 3,
                    "Runtime error 003 at 000D:0102."},
        FailureCase{"AnsiBulletinDirectoryMissing", Run("users.dat", "gone/top15.ans", "top15.txt", kTwentyUsers),
                    nullptr, 18, "Runtime error 003 at 000E:0102.", 3},
        FailureCase{"WorkFileGoneAtCleanUp", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:ENOENT:delete", 18, "Runtime error 002 at 000F:0107.", 2}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelto::terminal
