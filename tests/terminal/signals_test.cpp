// The other signals a sysop's terminal sees: SIGTERM and SIGHUP end the run by
// that signal with the terminal's own colours back, and the stop key gives
// the colours back while the run is stopped and sets the run's again when it
// goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <unistd.h>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"
#include "waiting_run.hpp"

namespace zelto::terminal {
namespace {

// The process state letter from /proc: 'T' while stopped.
char State(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Feeds the screen what the program wrote before it stopped or went on.
void Drain(Session& run) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  run.PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
}

class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsByItWithTheTerminalsColoursBack) {
  const int number = GetParam();
  Workspace work;
  BulletinStageWait waiting(work);
  Screen screen;
  ShowPrompt(screen);
  Session run(screen, work.Zelto());
  ASSERT_TRUE(run.PumpUntil([&] { return BulletinStageWait::Reached(run, screen, SIGTERM); })) << screen.Dump();
  ::kill(run.pid(), number);
  EXPECT_EQ(run.Wait(), 128 + number) << "ended by the signal itself";

  for (const ExpectedRow& expected : Transcript(20)) ExpectRow(screen, expected);
  std::string shown;
  for (int row = 1; row <= kRows; ++row) shown += screen.Row(row) + "\n";
  EXPECT_EQ(shown.find("^C"), std::string::npos);
  EXPECT_EQ(shown.find("Runtime error"), std::string::npos);
  EXPECT_EQ(screen.Cursor().row, 18);
  EXPECT_EQ(screen.Cursor().column, 1);
  for (const char* name : {"ul.dat", "top15q.dat"}) EXPECT_EQ(::access(work.At(name).c_str(), F_OK), 0) << name;
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(Terminal, EndingSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(param.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

TEST(StopKey, GivesTheColoursBackWhileStoppedAndTakesThemAgain) {
  Workspace work;
  BulletinStageWait waiting(work);
  Screen screen;
  ShowPrompt(screen);
  Launch launch = work.Zelto();
  launch.asShellJob = true;
  Session run(screen, launch);
  ASSERT_TRUE(run.PumpUntil([&] { return BulletinStageWait::Reached(run, screen, SIGTERM); })) << screen.Dump();
  ::kill(run.pid(), SIGTSTP);
  ASSERT_TRUE(run.PumpUntil([&] { return State(run.pid()) == 'T'; })) << "the run did not stop";
  Drain(run);
  ExpectAttributesRestored(screen);

  ::kill(run.pid(), SIGCONT);
  ASSERT_TRUE(run.PumpUntil([&] { return State(run.pid()) != 'T' && run.Sleeping(); }));
  Drain(run);
  CursorPosition at = screen.Cursor();
  screen.Feed("Y");
  Cell probe = screen.At(at.column, at.row);
  EXPECT_EQ(probe.foreground, PaletteIndexOf(10)) << "the banner's colour is set again";

  ::kill(run.pid(), SIGINT);
  EXPECT_EQ(run.Wait(), 255);
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

}  // namespace
}  // namespace zelto::terminal
