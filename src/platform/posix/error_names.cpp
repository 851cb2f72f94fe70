// The names the fault-injection build gives POSIX errors and signals.
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/fault.hpp"

namespace zelto::platform::fault {

// Compares whole names with case, so "enoent" or "2" gives -1; `name` must not be null, since
// strcmp reads it.
int ErrorNamed(const char* name) {
  struct Entry {
    const char* name;
    int value;
  };
  // POSIX fixes the names but not the numbers, so each value comes from this system's <cerrno>.
  // "EAGAIN" is not found, even where it shares EWOULDBLOCK's number.
  static constexpr Entry kNames[] = {
      {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EPERM", EPERM},   {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
      {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG},   {"EIO", EIO},       {"EROFS", EROFS},
      {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR}, {"EBADF", EBADF}, {"ENXIO", ENXIO},   {"ENODEV", ENODEV},
      {"EINTR", EINTR},   {"EEXIST", EEXIST}, {"EXDEV", EXDEV},   {"EBUSY", EBUSY},   {"ELOOP", ELOOP},
      {"ENAMETOOLONG", ENAMETOOLONG}, {"EOVERFLOW", EOVERFLOW}, {"ETXTBSY", ETXTBSY}, {"EINVAL", EINVAL},
      {"ENOLCK", ENOLCK}, {"ESPIPE", ESPIPE}, {"EWOULDBLOCK", EWOULDBLOCK}, {"ENOMEM", ENOMEM},
  };
  for (const Entry& entry : kNames)
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  // Error numbers are positive, so -1 cannot be mistaken for an entry.
  return -1;
}

// The same exact search over three signals: "SIGTERM" gives SIGTERM, "TERM" gives 0.
int SignalNamed(const char* name) {
  struct Entry {
    const char* name;
    int value;
  };
  static constexpr Entry kNames[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Entry& entry : kNames)
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  // No signal has the number 0, so here it marks an unknown name, unlike the -1 of ErrorNamed.
  return 0;
}

}  // namespace zelto::platform::fault
