// The keyboard break: Ctrl-C typed at the terminal, or SIGINT sent by
// another process, ends the run with "^C" once and exit status 255.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"
#include "waiting_run.hpp"

namespace zelto::terminal {
namespace {

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct BreakCase {
  const char* name;
  bool typed;                  // Ctrl-C at the keyboard, or kill()
  unsigned clearedLocalModes;  // terminal modes switched off, as by stty
  bool outputToFile;           // standard output redirected, to be left empty
  bool inTheBulletinStage;     // during the census, or after the second banner
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class KeyboardBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(KeyboardBreak, ShowsCaretCOnceAndEndsWith255) {
  const BreakCase& c = GetParam();
  Workspace work;
  std::optional<BulletinStageWait> waiting;
  int writer = -1;
  if (c.inTheBulletinStage) {
    waiting.emplace(work);
  } else {
    // The user file a FIFO that this test holds open and never writes: the
    // census waits there for records until the break.
    ASSERT_EQ(::mkfifo(work.At("users.fifo").c_str(), 0600), 0);
    writer = ::open(work.At("users.fifo").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    work.Config("users.fifo", "top15.ans", "top15.txt");
  }
  Screen screen;
  ShowPrompt(screen);
  Launch launch = work.Zelto(c.outputToFile ? "stdout.txt" : "");
  launch.clearedLocalModes = c.clearedLocalModes;
  Session run(screen, launch);
  ASSERT_TRUE(run.PumpUntil([&] {
    return run.Catches(SIGINT) && (!c.inTheBulletinStage || BulletinStageWait::Reached(run, screen, SIGINT));
  })) << screen.Dump();
  if (c.typed) run.Type("\x03");
  else ::kill(run.pid(), SIGINT);
  EXPECT_EQ(run.Wait(), 255);
  waiting.reset();
  if (writer >= 0) ::close(writer);

  std::string shown;
  for (int row = 1; row <= kRows; ++row) shown += screen.Row(row) + "\n";
  EXPECT_EQ(Count(shown, "^C"), 1);
  EXPECT_EQ(Count(shown, "Runtime error"), 0);
  const int row = c.inTheBulletinStage ? 18 : 2;  // where the cursor was
  if (c.inTheBulletinStage) {
    for (const ExpectedRow& expected : Transcript(20)) ExpectRow(screen, expected);
    // Nothing cleaned up.
    for (const char* name :
         {"ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"})
      EXPECT_EQ(::access(work.At(name).c_str(), F_OK), 0) << name;
  } else {
    EXPECT_EQ(screen.Row(1), kPromptLine);
  }
  EXPECT_EQ(screen.Row(row), "^C");
  ExpectBlankRows(screen, row + 1, kRows);
  EXPECT_EQ(screen.Cursor().column, 1);
  EXPECT_EQ(screen.Cursor().row, row + 1);
  if (c.outputToFile) {
    EXPECT_EQ(work.Read("stdout.txt"), "");
  }
  ExpectAttributesRestored(screen);
  if (HasFailure()) ADD_FAILURE() << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(Terminal, KeyboardBreak,
                         testing::Values(BreakCase{"CtrlCTyped", true, 0, false, false},
                                         // No echo at all, or control characters echoed raw:
                                         // the terminal shows no "^C" of its own.
                                         BreakCase{"CtrlCTypedWithoutEcho", true, ECHO, false, false},
                                         BreakCase{"CtrlCTypedWithoutEchoctl", true, ECHOCTL, false, false},
                                         BreakCase{"CtrlCTypedOutputRedirected", true, 0, true, false},
                                         BreakCase{"SigintFromKill", false, 0, false, false},
                                         BreakCase{"SigintFromKillOutputRedirected", false, 0, true, false},
                                         BreakCase{"CtrlCTypedInTheBulletinStage", true, 0, false, true},
                                         BreakCase{"SigintFromKillInTheBulletinStage", false, 0, false, true}),
                         [](const testing::TestParamInfo<BreakCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelto::terminal
