#include "platform/posix/descriptors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace zelto::platform {
namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int OpenFile(const char* path, int flags, mode_t mode) {
  // Non-blocking first, for the FIFO. A regular file never blocks such an
  // open but for a lease, which the non-blocking open refuses with
  // EWOULDBLOCK after asking its holder to let go: then wait for it.
  int fd = OpenRetrying(path, flags | O_NONBLOCK, mode);
  if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) return OpenRetrying(path, flags, mode);
  if (fd >= 0) {
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

int OpenForRecordsFlags(const char* path) {
#ifdef __linux__
  (void)path;
  return O_RDWR;
#else
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISFIFO(info.st_mode) ? O_RDONLY : O_RDWR;
#endif
}

}  // namespace zelto::platform
