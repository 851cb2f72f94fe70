// The coverage build's end: _exit skips the exit handler that would write
// the profile, so the profile is written here, on every way out.
#include <csignal>
#include <unistd.h>

#include "platform/ending.hpp"

extern "C" int __llvm_profile_write_file(void);

namespace zelto::platform::ending {

void End(int status) {
  // The run is over: a signal that came now would write the profile again
  // over the half-written one, so every signal waits for the _exit.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  (void)__llvm_profile_write_file();
  ::_exit(status);
}

// Writing the profile is not safe in a signal handler in general; the
// coverage build takes that risk so that the runs ended by a signal are
// counted too.
void EndFromSignal(int status) { End(status); }

void BeforeEndBySignal() { (void)__llvm_profile_write_file(); }

}  // namespace zelto::platform::ending
