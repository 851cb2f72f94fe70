// The console of a complete run as the sysop sees it, and the progress text
// of the totals stage for a few user counts.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"

namespace zelto::terminal {
namespace {

TEST(CompleteRun, ConsoleShowsEveryStageAndStandardOutputStaysEmpty) {
  Workspace work;
  work.Users("users.dat", {"--random", "120", "--seed", "7"});
  work.Config("users.dat", "top15.ans", "top15.txt");
  Screen screen;
  ShowPrompt(screen);
  Session run(screen, work.Zelto("stdout.txt"));
  ASSERT_EQ(run.Wait(), 0) << screen.Dump();

  for (const ExpectedRow& row : Transcript(120)) {
    SCOPED_TRACE("row " + std::to_string(row.row));
    ExpectRow(screen, row);
  }
  EXPECT_EQ(screen.Row(11), "Calculating Total Quality Points... Users: 120 \u2219 100.0% Done!");
  EXPECT_EQ(screen.At(36, 11).glyph, " ");
  EXPECT_EQ(screen.Span(11, 37, 42), "Users:");
  // Nothing after row 17, no scrolling, the cursor left at column 1 of row 18.
  ExpectBlankRows(screen, 18, kRows);
  EXPECT_EQ(screen.Scrolled(), 0);
  EXPECT_EQ(screen.Cursor().column, 1);
  EXPECT_EQ(screen.Cursor().row, 18);
  EXPECT_EQ(work.Read("stdout.txt"), "");
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

// The screen is cleared in whatever colours the terminal had; the run's own
// text stands on black.
TEST(CompleteRun, ScreenClearedInTheTerminalsOwnColours) {
  Workspace work;
  work.Users("users.dat", {"--random", "3", "--seed", "7"});
  work.Config("users.dat", "top15.ans", "top15.txt");
  Screen screen;
  screen.Feed("\x1b[44m");  // the sysop's terminal: blue background
  ShowPrompt(screen);
  Session run(screen, work.Zelto("stdout.txt"));
  ASSERT_EQ(run.Wait(), 0) << screen.Dump();

  for (CursorPosition blank : {CursorPosition{1, 4}, CursorPosition{36, 11}, CursorPosition{80, 1},
                               CursorPosition{1, 18}, CursorPosition{80, 25}})
    EXPECT_EQ(screen.At(blank.column, blank.row).background, 4) << blank.column << "," << blank.row;
  EXPECT_EQ(screen.At(22, 1).glyph, "T");
  EXPECT_EQ(screen.At(22, 1).background, 0);
  EXPECT_EQ(screen.Row(2), Centred(kCreditLine));
}

struct ProgressCase {
  const char* name;
  int users;
  std::vector<std::string> shown;  // progress texts that must have been sent, in order
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, TotalsRowAndEveryProgressText) {
  const ProgressCase& c = GetParam();
  Workspace work;
  work.Users("users.dat", {"--random", std::to_string(c.users), "--seed", "3"});
  work.Config("users.dat", "top15.ans", "top15.txt");
  Screen screen;
  Session run(screen, work.Zelto("stdout.txt"));
  ASSERT_EQ(run.Wait(), 0) << screen.Dump();

  ExpectRow(screen, {11, TotalsRow(c.users < 1024 ? c.users : 1024)});
  std::size_t from = 0;
  for (const std::string& text : c.shown) {
    std::size_t at = screen.Bytes().find(text, from);
    EXPECT_NE(at, std::string::npos) << "\"" << text << "\" not sent after the one before";
    if (at != std::string::npos) from = at + text.size();
  }
  if (c.users == 0) {
    EXPECT_EQ(screen.Bytes().find("Users:"), std::string::npos);
  }
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, Progress,
    testing::Values(
        ProgressCase{"NoUsers", 0, {}}, ProgressCase{"OneUser", 1, {"Users: 1 \u2219 100.0%"}},
        ProgressCase{"ThreeUsers", 3, {"Users: 1 \u2219 33.3%", "Users: 2 \u2219 66.7%", "Users: 3 \u2219 100.0%"}},
        ProgressCase{"SixteenUsers", 16, {"Users: 1 \u2219 6.3%", "Users: 2 \u2219 12.5%", "Users: 16 \u2219 100.0%"}},
        // More users than a ranking holds: the count stops at 1024.
        ProgressCase{"MoreThanARankingHolds", 1030, {"Users: 1 \u2219 0.1%", "Users: 1024 \u2219 100.0%"}}),
    [](const testing::TestParamInfo<ProgressCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelto::terminal
