// The POSIX process: its standard streams, its signals and its end.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/process.hpp"
#include "platform/posix/signals.hpp"
#include "platform/system.hpp"

#ifdef ZELTO_COVERAGE
#include <sys/resource.h>
extern "C" int __llvm_profile_write_file(void);
#endif

namespace zelto::platform::system {

namespace {

// Written at the start of every run, before the run opens anything.
bool gGiven[kGivenDescriptors];

}  // namespace

bool GivenAtStart(int fd) { return fd >= 0 && fd < kGivenDescriptors && gGiven[fd]; }

void StartProcess(bool (&streamOpen)[3]) {
  for (int fd = 3; fd < kGivenDescriptors; ++fd) gGiven[fd] = ::fcntl(fd, F_GETFD) != -1;
  for (int fd = 0; fd < 3; ++fd) {
    streamOpen[fd] = ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
    gGiven[fd] = streamOpen[fd];
    if (streamOpen[fd]) continue;
    // Occupy the number; a later open must never land on it.
    int holder = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (holder != fd && holder >= 0) ::close(holder);
  }
  signals::Start();
}

void Finishing() {}

#ifdef ZELTO_COVERAGE
// The coverage build writes its profile on every way out, which _exit
// would skip. A run stopped for want of descriptors (a file limit of
// three) leaves none for the profile, and the profile's runtime would say
// so on standard error, after the run's own words: the run is over and the
// end of the process would close its files anyway, so they are closed
// first; the standard output and standard error stay. A run given a limit
// on the size of its files (the tests give one the plain bulletin cannot
// fit in) would have its profile cut at that size and left out of the
// report: the run's own files are done, so its soft limit is raised to the
// hard one, which the tests leave as it was.
void WriteProfile() {
  rlimit size{};
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max;
    (void)::setrlimit(RLIMIT_FSIZE, &size);
  }
  const int probe = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    ::close(probe);
  } else {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      const rlim_t last = limit.rlim_cur < 1024 ? limit.rlim_cur : 1024;
      for (rlim_t fd = 0; fd < last; ++fd)
        if (fd != 1 && fd != 2) ::close(static_cast<int>(fd));
    }
  }
  (void)__llvm_profile_write_file();
}
#endif

// _exit, never exit: the run holds nothing the C library should flush, and
// no handler registered by anyone else gets to run after a failure stop.
int EndProcess(int status) {
#ifdef ZELTO_COVERAGE
  // A signal that came now would write the profile again over the
  // half-written one, so every signal waits for the _exit.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  WriteProfile();
#endif
  ::_exit(status);
}

void BeforeEndBySignal() {
#ifdef ZELTO_COVERAGE
  WriteProfile();
#endif
}

}  // namespace zelto::platform::system
