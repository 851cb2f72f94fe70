#include "platform/process.hpp"

#include "platform/console.hpp"
#include "platform/ending.hpp"
#include "platform/errors.hpp"
#include "platform/protected_files.hpp"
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
  return protected_files::ForbiddenOpen(system::StandardStream(number), false) == kCauseProtected;
}

bool WriteWhole(int number, std::string_view text) {
  return WriteAll(system::StandardStream(number), text.data(), text.size()) == 0;
}

}  // namespace

void Start() {
  FreshStart();
  system::StartProcess(gStreams->open);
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
  system::Finishing();
  console::Restore();
  ending::End(status);
}

}  // namespace zelto::platform::process
