// One run of the program's stages inside the fuzzer's own process, so that
// libFuzzer's coverage counters see every branch the run takes. The stages
// end the way the program does; the in-process ending brings that end back
// here with the exit status the process would have had.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/in_process.hpp"
#include "run/fresh_start.hpp"
#include "scratch.hpp"

namespace zelto::fuzz {

struct RunEnding {
  int status = -1;
  std::string out;  // what the run wrote to standard output
};

// Gives up the controlling terminal, once, so that the runs' console text
// goes nowhere, as under cron, instead of onto the screen of whoever started
// the fuzzer. A session leader keeps it: giving it up would hang up its
// whole session.
inline void LeaveTerminal() {
  static const bool left = [] {
    if (::getsid(0) == ::getpid()) return false;
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    bool done = ::ioctl(tty, TIOCNOTTY) == 0;
    ::close(tty);
    return done;
  }();
  (void)left;
}

[[noreturn]] inline void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

// Runs `run` in `folder` from a fresh start: standard output goes to a
// file of its own, and the signal handlers the run installs are replaced
// by the fuzzer's again afterwards. A run ended by the keyboard break hands
// the break on to the fuzzer, whose own Ctrl-C it was.
inline RunEnding RunHere(const std::string& folder, void (*run)()) {
  LeaveTerminal();
  struct sigaction saved[NSIG];
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, nullptr, &saved[sig]);
  std::fflush(stdout);
  int output = ::memfd_create("zelto-stdout", MFD_CLOEXEC);
  int kept = ::dup(1);
  if (output < 0 || kept < 0 || ::dup2(output, 1) < 0) Fail("zelto fuzz: standard output");

  RunEnding ending;
  {
    InFolder in(folder);
    ResetRun();
    ending.status = platform::in_process::RunToEnd(run);
  }

  if (::dup2(kept, 1) < 0) Fail("zelto fuzz: standard output back");
  ::close(kept);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &saved[sig], nullptr);
  char buffer[4096];
  ssize_t got;
  for (off_t at = 0; (got = ::pread(output, buffer, sizeof buffer, at)) > 0; at += got)
    ending.out.append(buffer, static_cast<std::size_t>(got));
  if (got < 0) Fail("zelto fuzz: read standard output");
  ::close(output);
  if (ending.status == 255) std::raise(SIGINT);
  return ending;
}

}  // namespace zelto::fuzz
