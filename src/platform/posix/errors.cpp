#include "platform/errors.hpp"

#include <cerrno>
#include <cstring>

namespace zelto::platform {

// The one table from errno to the run's error numbers. Linux reports ENOENT
// both for a missing file and for a missing directory on the way to it:
// only the folder tells them apart, which SystemFailure looks at.
int system::ErrorNumber(int error) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kNoHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kShortWrite;
    case EBADF: return kNotOpen;
    case EROFS: return kWriteProtected;
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM  // Linux's own: a drive with no disk in it
    case ENOMEDIUM:
#endif
      return kNotReady;
    case EIO: return kGeneralFailure;
    case EOVERFLOW: return kOverflow;
    default: return error;
  }
}

bool system::MissingMayBeFolder(int error) { return error == ENOENT; }

const char* SystemDescription(int error) { return std::strerror(error); }

}  // namespace zelto::platform
