#include "platform/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.hpp"
#include "platform/ending.hpp"
#include "platform/errors.hpp"
#include "platform/fault.hpp"
#include "platform/folder_lock.hpp"
#include "platform/posix/guard.hpp"
#include "platform/posix/mapping.hpp"
#include "platform/posix/signals.hpp"

namespace zelto::platform::process {
namespace {

bool gStreamOpen[3] = {true, true, true};

bool WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// A standard stream that is the user file or zelto.cfg (`zelto >> users.dat`)
// takes nothing: the report and the words would land in a file the run only
// ever reads.
bool IntoAProtectedFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && guard::Forbidden(info, false) == kCauseProtected;
}

}  // namespace

void Start() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    gStreamOpen[fd] = false;
    // Occupy the number; a later open must never land on it.
    int holder = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (holder != fd && holder >= 0) ::close(holder);
  }
  signals::Start();
  console::Start();
}

void Reset() {
  for (bool& open : gStreamOpen) open = true;
  console::Reset();
  guard::Reset();
  mapping::Reset();
  UnlockCurrentFolder();
}

bool StandardStreamOpen(int fd) { return fd >= 0 && fd < 3 && gStreamOpen[fd]; }

bool WriteStandardOutput(std::string_view text) {
  return gStreamOpen[1] && !IntoAProtectedFile(1) && WriteWhole(1, text);
}

void WriteStandardError(std::string_view line) {
  if (!gStreamOpen[2] || IntoAProtectedFile(2)) return;
  if (console::ShowsOn(2)) {
    // A report that went elsewhere left the stage's row open on the screen.
    if (!console::ShowsOn(1)) console::EndRow();
    console::Restore();
  }
  (void)WriteWhole(2, line);
}

void Exit(int status) {
  console::Restore();
  fault::Report();
  ending::End(status);
}

}  // namespace zelto::platform::process
