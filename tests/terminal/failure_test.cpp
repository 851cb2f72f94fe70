// Failure stops as the sysop sees them, in one table: where the report
// lands on the screen, the words on standard error on the rows after it,
// what stays around them, and the exit status.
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
  const char* fault;  // ZELTO_FAULT_CALL for the fault-injection build, or nullptr for zelto itself
  int row;            // the row the report continues: 2, right under the old screen, when
                      // the run stops before the screen is cleared
  const char* shown;  // that row in the end: the failing stage's text so far, then the report
  int status;
  // Standard error, after "zelto: ": the failure in words, on a row of its
  // own in the terminal's colours ({folder} for the run's folder).
  const char* words;
  // With standard output redirected: the report that file must hold, alone.
  const char* redirectedReport = nullptr;
  bool inputFromTerminal = true;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

Prepare Run(
    const std::string& users, const std::string& ansi, const std::string& plain,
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

// A line of text as the terminal wraps it at column 80, from column 1 of
// `row`, in the terminal's own colours, and each line after it on the rows
// that follow; returns the rows they take.
int ExpectWrapped(const Screen& screen, int row, const std::string& text) {
  if (const std::size_t end = text.find('\n'); end != std::string::npos) {
    const int rows = ExpectWrapped(screen, row, text.substr(0, end));
    return rows + ExpectWrapped(screen, row + rows, text.substr(end + 1));
  }
  const int rows = (Width(text) + kColumns - 1) / kColumns;
  for (int k = 0; k < rows; ++k) {
    std::string part = text.substr(static_cast<std::size_t>(k) * kColumns, kColumns);
    part.erase(part.find_last_not_of(' ') + 1);  // as Screen::Row shows it
    EXPECT_EQ(screen.Row(row + k), part) << "row " << row + k;
    for (int column = 1; column <= kColumns; ++column) {
      EXPECT_EQ(screen.At(column, row + k).foreground, kDefaultColour) << "row " << row + k << " column " << column;
      EXPECT_EQ(screen.At(column, row + k).background, kDefaultColour) << "row " << row + k << " column " << column;
    }
  }
  return rows;
}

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
    launch.environment = {std::string("ZELTO_FAULT_CALL=") + c.fault};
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
  // The words start a row of their own: the one after the report, or,
  // with the report elsewhere, the one after the stage's unfinished text.
  const bool rowOpen = c.redirectedReport == nullptr || Width(c.shown) > 0;
  const int wordsRow = rowOpen ? c.row + 1 : c.row;
  if (rowOpen) {
    EXPECT_EQ(screen.Row(c.row), c.shown);
  }
  const std::string words = work.Explanation(c.words);
  const int wordsRows = ExpectWrapped(screen, wordsRow, words.substr(0, words.size() - 1));
  ExpectBlankRows(screen, wordsRow + wordsRows, kRows);
  if (c.redirectedReport != nullptr) {
    EXPECT_EQ(work.Read("stdout.txt"), std::string(c.redirectedReport) + "\r\n");
  }
  EXPECT_EQ(screen.Cursor().column, 1);
  EXPECT_EQ(screen.Cursor().row, wordsRow + wordsRows);
  EXPECT_EQ(screen.Scrolled(), 0);
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, FailureStop,
    testing::Values(
        // Before the screen is cleared.
        FailureCase{"NoConfiguration", [](const Workspace&) {}, nullptr, 2, "Runtime error 002 at 0001:0101.", 2,
                    "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current "
                    "folder, \"{folder}\""},
        // An empty line 1 with standard input the terminal: at once, not
        // waiting for records nobody types.
        FailureCase{"EmptyLine1WithTheTerminalAsInput", Run("", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file (standard input): line 1 of zelto.cfg is empty, so the user file is "
                    "standard input, and that is the terminal\nzelto: zelto asks nothing at the keyboard: name the "
                    "user file on line 1 of zelto.cfg"},
        FailureCase{"NoUserFile", Run("missing.dat", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 002 at 0002:0101.", 2,
                    "cannot open the user file \"missing.dat\": No such file or directory"},
        FailureCase{"NoUserFileDirectory", Run("gone/users.dat", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 003 at 0002:0101.", 3,
                    "cannot open the user file \"gone/users.dat\": the folder \"gone\" does not exist"},
        FailureCase{"EmptyUserFile", Run("users.dat", "top15.ans", "top15.txt", kEmptyFile), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file \"users.dat\": it is empty; a user file starts with the two "
                    "records that the BBS keeps for itself"},
        FailureCase{"OneRecord", Run("users.dat", "top15.ans", "top15.txt", kOneRecord), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file \"users.dat\": it holds only one record; a user file starts "
                    "with the two records that the BBS keeps for itself"},
        FailureCase{"TwoRecordsAndAPart", Run("users.dat", "top15.ans", "top15.txt", Users("@tail 100\n")), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file \"users.dat\": it is 3234 bytes, not a whole number of "
                    "1567-byte records"},
        FailureCase{"UsersAndAPartialRecord",
                    Run("users.dat", "top15.ans", "top15.txt",
                        Users("Night Owl\t10\t20\t30\nLone Wolf\t1\t2\t3\n@tail 1566\n")),
                    nullptr, 2, "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file \"users.dat\": it is 7834 bytes, not a whole number of "
                    "1567-byte records"},
        // An empty line 1 reads the user file from standard input; from the
        // terminal the census would wait for typing, so it gets /dev/null.
        FailureCase{"UserFileFromEmptyStandardInput", Run("", "top15.ans", "top15.txt"), nullptr, 2,
                    "Runtime error 100 at 0002:0103.", 100,
                    "cannot read the user file (standard input): standard input ends inside a record or before "
                    "two records; line 1 of zelto.cfg is empty, and standard input cannot be read the four "
                    "times that zelto reads the user file",
                    nullptr, false},
        // In a stage: the report continues the stage's row, right after its text.
        FailureCase{"UploadDataNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create:ul.dat", 5, "Getting Upload Data... Runtime error 005 at 0003:0102.", 5,
                    "cannot create the work file \"ul.dat\": Permission denied"},
        FailureCase{"UploadRankingNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create:ulqsort.dat", 8,
                    "Calculating Upload Quality Points... Sorting... Runtime error 005 at 0007:0202.", 5,
                    "cannot create the work file \"ulqsort.dat\": Permission denied"},
        FailureCase{"TotalsNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create:totalq.dat", 11,
                    "Calculating Total Quality Points...Runtime error 005 at 000A:0102.", 5,
                    "cannot create the work file \"totalq.dat\": Permission denied"},
        FailureCase{"TotalsNotCreatedOutputRedirected", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create:totalq.dat", 11, "Calculating Total Quality Points...", 5,
                    "cannot create the work file \"totalq.dat\": Permission denied", "Runtime error 005 at 000A:0102."},
        // The progress shows the user whose records are read next: a read
        // that fails leaves that user's count on the screen, not the one
        // before. The ranked uploads are read whole at the first user.
        FailureCase{"TotalsReadFailsAtTheFirstUser", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EIO:read:ulqsort.dat", 11, "Calculating Total Quality Points... Users: 1 \u2219 5.0%", 162,
                    "cannot read the work file \"ulqsort.dat\": Input/output error", "Runtime error 162 at 000A:0203."},
        FailureCase{"TopFifteenNotCreated", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:EACCES:create:top15q.dat", 12,
                    "Calculating Top 15 All-Around Users... Runtime error 005 at 000B:0202.", 5,
                    "cannot create the work file \"top15q.dat\": Permission denied"},
        // After the second banner: row 18, where the cursor rests.
        FailureCase{"PlainBulletinDirectoryMissing", Run("users.dat", "top15.ans", "gone/top15.txt", kTwentyUsers),
                    nullptr, 18, "Runtime error 003 at 000D:0102.", 3,
                    "cannot create the plain bulletin \"gone/top15.txt\": the folder \"gone\" does not exist"},
        FailureCase{"PlainBulletinDirectoryMissingOutputRedirected",
                    Run("users.dat", "top15.ans", "gone/top15.txt", kTwentyUsers), nullptr, 18, "", 3,
                    "cannot create the plain bulletin \"gone/top15.txt\": the folder \"gone\" does not exist",
                    "Runtime error 003 at 000D:0102."},
        FailureCase{"AnsiBulletinDirectoryMissing", Run("users.dat", "gone/top15.ans", "top15.txt", kTwentyUsers),
                    nullptr, 18, "Runtime error 003 at 000E:0102.", 3,
                    "cannot create the ANSI bulletin \"gone/top15.ans\": the folder \"gone\" does not exist"},
        FailureCase{"WorkFileGoneAtCleanUp", Run("users.dat", "top15.ans", "top15.txt", kTwentyUsers),
                    "1:ENOENT:remove:ul.dat", 18, "Runtime error 002 at 000F:0107.", 2,
                    "cannot delete the work file \"ul.dat\": No such file or directory"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelto::terminal
