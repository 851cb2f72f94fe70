#include "platform/process.hpp"

#include "platform/console.hpp"
#include "platform/ending.hpp"
#include "platform/errors.hpp"
#include "platform/file_writer.hpp"
#include "platform/left_alone.hpp"
#include "platform/run_state.hpp"
#include "platform/system.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform::process {
namespace {

struct Streams {
  bool open[3] = {true, true, true};
};
PerRun<Streams> gStreams;

// A standard stream that is the user file or zelto.cfg (`zelto >> users.dat`)
// takes nothing: the report and the words would land in a file the run only
// ever reads.
bool IntoAProtectedFile(int number) {
  return left_alone::ForbiddenOpen(system::StandardStream(number), false) == Cause::kLeftAlone;
}

bool WriteWhole(int number, std::string_view text) {
  return !WriteAll(system::StandardStream(number), text.data(), text.size());
}

// The run ends here and now, whatever the system it runs on: the stages
// hold nothing that must be undone, and the work files stay as they are,
// every record written so far whole on disk; only a bulletin still being
// written aside is removed, so that yesterday's stays in place. A break
// shows "^C" and ends the run with 255; any other end gives the terminal
// its colours back and ends the process by that event itself, so that
// whoever started the run sees what ended it.
void OnEnd(const system::Event& event) {
  FileWriter::AbandonAll();
  if (event.isBreak) {
    console::ShowBreak(event.fromTerminal);
    ending::End(255);
  }
  console::ShowEnd();
  (void)system::call::endByEvent(event);
  __builtin_trap();  // the system's end never comes back
}

// The terminal's stop key: the terminal gets its own colours back while the
// run is stopped, and the run's colours again when it goes on.
void OnStop(bool stopping) {
  if (stopping) console::Suspend();
  else console::Resume();
}

constexpr system::Events kEvents = {OnEnd, OnStop};

}  // namespace

void Start() {
  FreshStart();
  (void)system::call::startProcess(gStreams->open);
  (void)system::call::watchEvents(kEvents);
  console::Start();
}

bool StandardStreamOpen(int number) { return number >= 0 && number < 3 && gStreams->open[number]; }

bool WriteStandardOutput(std::string_view text) {
  return gStreams->open[1] && !IntoAProtectedFile(1) && WriteWhole(1, text);
}

void WriteStandardError(std::string_view line) {
  if (!gStreams->open[2] || IntoAProtectedFile(2)) return;
  if (console::ShowsOn(2)) {
    // A report that went elsewhere left the stage's row open on the screen.
    if (!console::ShowsOn(1)) console::EndRow();
    console::Restore();
  }
  (void)WriteWhole(2, line);
}

void Exit(int status) {
  console::Restore();
  ending::End(status);
}

}  // namespace zelto::platform::process
