/*
 * Holds an exclusive flock on the current folder itself for as long as gFolder keeps the
 * descriptor open. A folder that cannot be opened or locked leaves gFolder at -1, and the run goes
 * on unlocked.
 */
#include "platform/folder_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelto::platform {
namespace {

int gFolder = -1;

}  // namespace

void LockCurrentFolder() {
  if (gFolder >= 0) return;
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return;
  }
  gFolder = fd;
}

void UnlockCurrentFolder() {
  // Closing the descriptor is what gives up the flock; the -1 lets a later call take it again.
  if (gFolder >= 0) ::close(gFolder);
  gFolder = -1;
}

}  // namespace zelto::platform
