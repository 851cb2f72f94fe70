// The coverage build's end: _exit skips the exit handler that would write
// the profile, so the profile is written here, on every way out.
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/ending.hpp"

extern "C" int __llvm_profile_write_file(void);

namespace zelto::platform::ending {

namespace {

// A run stopped for want of descriptors (the tests' file limit of three)
// leaves none for the profile, and the profile's runtime would say so on
// standard error, after the run's own words. The run is over and the end of
// the process would close its files anyway, so they are closed first; the
// standard output and standard error stay.
void FreeDescriptors() {
  const int probe = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    ::close(probe);
    return;
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t last = limit.rlim_cur < 1024 ? limit.rlim_cur : 1024;
  for (rlim_t fd = 0; fd < last; ++fd)
    if (fd != 1 && fd != 2) ::close(static_cast<int>(fd));
}

void WriteProfile() {
  FreeDescriptors();
  (void)__llvm_profile_write_file();
}

}  // namespace

void End(int status) {
  // The run is over: a signal that came now would write the profile again
  // over the half-written one, so every signal waits for the _exit.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  WriteProfile();
  ::_exit(status);
}

// Writing the profile is not safe in a signal handler in general; the
// coverage build takes that risk so that the runs ended by a signal are
// counted too.
void EndFromSignal(int status) { End(status); }

void BeforeEndBySignal() { WriteProfile(); }

}  // namespace zelto::platform::ending
