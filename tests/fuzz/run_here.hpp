// One run of the program's stages inside the fuzzer's own process, so that
// libFuzzer's coverage counters see every branch the run takes. The stages
// end the way the program does; the in-process ending brings that end back
// here with the exit status the process would have had.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

// Built with AddressSanitizer (the fuzzers, the sanitizer build): its
// reports have a way out of their own.
#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_FUZZ_SANITIZER_REPORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_FUZZ_SANITIZER_REPORTS 1
#endif
#endif
#ifdef ZELTO_FUZZ_SANITIZER_REPORTS
#include <sanitizer/common_interface_defs.h>
#endif

#include "platform/in_process.hpp"
#include "platform/run_state.hpp"
#include "scratch.hpp"

namespace zelto::fuzz {

struct RunEnding {
  int status = -1;
  std::string out;  // what the run wrote to standard output
  std::string err;  // and to standard error: the words after a failure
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

// Takes what a run wrote to `fd`, a file of its own, and puts `kept` back
// in its place.
inline std::string TakeBack(int fd, int output, int kept) {
  if (::dup2(kept, fd) < 0) Fail("zelto fuzz: standard stream back");
  ::close(kept);
  std::string text;
  char buffer[4096];
  ssize_t got;
  for (off_t at = 0; (got = ::pread(output, buffer, sizeof buffer, at)) > 0; at += got)
    text.append(buffer, static_cast<std::size_t>(got));
  if (got < 0) Fail("zelto fuzz: read standard stream");
  ::close(output);
  return text;
}

// Sends `fd` to a file of its own for the run; gives the stream it had.
inline int Capture(int fd, int& output) {
  output = ::memfd_create("zelto-stream", MFD_CLOEXEC);
  int kept = ::dup(fd);
  if (output < 0 || kept < 0 || ::dup2(output, fd) < 0) Fail("zelto fuzz: standard stream");
  return kept;
}

// A sanitizer's report goes to the fuzzer's own standard error, not into
// the run's, which the target reads and throws away.
inline void KeepReportsOnScreen() {
#ifdef ZELTO_FUZZ_SANITIZER_REPORTS
  static const int reports = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (reports >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reports)));
#endif
}

// Runs `run` in `folder` from a fresh start: standard output and standard
// error go to files of their own, and the signal handlers the run installs are replaced
// by the fuzzer's again afterwards. A run ended by the keyboard break hands
// the break on to the fuzzer, whose own Ctrl-C it was.
inline RunEnding RunHere(const std::string& folder, void (*run)()) {
  LeaveTerminal();
  struct sigaction saved[NSIG];
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, nullptr, &saved[sig]);
  KeepReportsOnScreen();
  std::fflush(stdout);
  std::fflush(stderr);
  int output = -1;
  int errors = -1;
  const int keptOut = Capture(1, output);
  const int keptErr = Capture(2, errors);

  RunEnding ending;
  {
    InFolder in(folder);
    platform::FreshStart();
    ending.status = platform::RunInProcess(run);
  }

  ending.out = TakeBack(1, output, keptOut);
  ending.err = TakeBack(2, errors, keptErr);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &saved[sig], nullptr);
  if (ending.status == 255) std::raise(SIGINT);
  return ending;
}

}  // namespace zelto::fuzz
