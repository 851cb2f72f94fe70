#include "platform/posix/signals.hpp"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/console.hpp"
#include "platform/ending.hpp"
#include "platform/record_writer.hpp"
#include "platform/system.hpp"

namespace zelto::platform::signals {
namespace {

sigset_t gHandled;  // every signal this file handles

// Whether the kernel raised the signal (the terminal's interrupt key) rather
// than another process. Linux says so in a code of its own; elsewhere it is
// any code that no sending process gives.
bool FromKernel(int code) {
#ifdef SI_KERNEL
  return code == SI_KERNEL;
#else
  return code != SI_USER && code != SI_QUEUE;
#endif
}

// Delivers `number` again with its default action: the run ends, or stops,
// by it as though nothing had caught it.
void Redeliver(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

// The keyboard break, SIGTERM and SIGHUP. The run ends here and now: the
// stages hold nothing that must be undone, and the work files stay as they
// are, every record written so far whole on disk; only a bulletin still being
// written is removed, so that yesterday's stays in place.
void OnEnd(int number, siginfo_t* info, void*) {
  RecordWriter::AbandonAll();
  if (number == SIGINT) {
    console::ShowBreak(info != nullptr && FromKernel(info->si_code));
    ending::End(255);
  }
  console::ShowEnd();
  system::BeforeEndBySignal();
  // End by the same signal, so that whoever started the run sees what ended it.
  Redeliver(number);
  ::_exit(128 + number);
}

void Install(int number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_mask = gHandled;
  ::sigaction(number, &action, nullptr);
}

// The terminal's stop key: the terminal gets its own colours back while the
// run is stopped, and the run's colours again when it goes on.
void OnStop(int number, siginfo_t*, void*) {
  int saved = errno;
  console::Suspend();
  Redeliver(number);  // stopped here until continued
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  Install(number, OnStop);
  console::Resume();
  errno = saved;
}

bool IgnoredAtStart(int number) {
  struct sigaction before {};
  return ::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
}

}  // namespace

void Start() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
  sigemptyset(&gHandled);
  for (int number : kEnding) sigaddset(&gHandled, number);
  sigaddset(&gHandled, SIGTSTP);
  for (int number : kEnding)
    if (!IgnoredAtStart(number)) Install(number, OnEnd);
  if (!IgnoredAtStart(SIGTSTP)) Install(SIGTSTP, OnStop);
}

}  // namespace zelto::platform::signals

namespace zelto::platform::system {

void Defer(DeferredSignals& deferred) { ::sigprocmask(SIG_BLOCK, &signals::gHandled, &deferred.before); }

void Allow(const DeferredSignals& deferred) { ::sigprocmask(SIG_SETMASK, &deferred.before, nullptr); }

}  // namespace zelto::platform::system
