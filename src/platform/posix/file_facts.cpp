// What only POSIX tells about a path, for the words of a failure.
#include "platform/file_facts.hpp"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/protections.hpp"

namespace zelto::platform::facts {

bool ReadableButNotWritable(const char* path) {
  if (path[0] == '\0') return false;
  // AT_EACCESS asks with the effective user and group, as an open does, where the default would
  // ask with the real ones. A read-only file system fails the W_OK question too, whatever the mode
  // says.
  return ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0 && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

KernelProtection ProtectionOf(const char* path) {
  struct stat info {};
  if (path[0] == '\0' || ::lstat(path, &info) != 0) return KernelProtection::kNone;
  // lstat has described the link itself, so this case can be told from a regular file. A nonzero
  // protected_symlinks is passed on as 1, while protected_regular keeps its value, since Linux
  // gives 1 and 2 different reach.
  if (S_ISLNK(info.st_mode) && system::KernelProtects(path, info, system::Protection("protected_symlinks") == 0 ? 0 : 1))
    return KernelProtection::kLink;
  if (S_ISREG(info.st_mode) && system::KernelProtects(path, info, system::Protection("protected_regular")))
    return KernelProtection::kFile;
  return KernelProtection::kNone;
}

bool BackslashSeparatesFolders() { return false; }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  // A buffer too small for the path and its final null makes getcwd fail, so the answer is empty
  // and never a cut-off path.
  if (::getcwd(buffer, size) == nullptr) return {};
  return {buffer, std::strlen(buffer)};
}

}  // namespace zelto::platform::facts
