#include "platform/errors.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zelto::platform {
namespace {

// True when every directory named in `path` exists, so that a missing entry
// is the file itself and not a directory on the way to it.
bool ParentExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // a bare name lives in the current directory
  char parent[4096];
  std::size_t length = static_cast<std::size_t>(slash - path);
  if (length == 0) return true;  // "/name": the root always exists
  if (length >= sizeof parent) return false;
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat info {};
  return ::stat(parent, &info) == 0 && S_ISDIR(info.st_mode);
}

// The one table from errno to the run's error numbers. Linux reports ENOENT
// both for a missing file and for a missing directory on the way to it, and
// only the parent directory tells them apart.
int MapErrno(int error, const char* path) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return (path != nullptr && !ParentExists(path)) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kNoHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kShortWrite;
    case EBADF:
      return kNotOpen;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM  // Linux's own: a drive with no disk in it
    case ENOMEDIUM:
#endif
      return kNotReady;
    case EIO:
      return kGeneralFailure;
    case EOVERFLOW:
      return kOverflow;
    default:
      return error;
  }
}

}  // namespace

Outcome SystemFailure(int error, Op op, const char* path) { return {MapErrno(error, path), op, error}; }

const char* SystemDescription(int error) { return std::strerror(error); }

}  // namespace zelto::platform
