#include "platform/file_facts.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto::platform::facts {

BlockedFolder FindBlockedFolder(int error, const char* path) {
  if (error != ENOENT && error != ENOTDIR) return {};
  char prefix[4096];
  std::size_t total = std::strlen(path);
  if (total >= sizeof prefix) return {};
  // Each folder named on the way, from the first: "a", then "a/b", and so on.
  for (std::size_t end = 1; end < total; ++end) {
    if (path[end] != '/' || path[end - 1] == '/') continue;
    std::memcpy(prefix, path, end);
    prefix[end] = '\0';
    struct stat info {};
    if (::stat(prefix, &info) != 0) {
      if (errno == ENOENT) return {FolderTrouble::kMissing, end};
      return {};
    }
    if (!S_ISDIR(info.st_mode)) return {FolderTrouble::kNotAFolder, end};
  }
  return {};
}

bool SameFile(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  if (a[0] == '\0' || b[0] == '\0') return false;
  if (::stat(a, &first) != 0 || ::stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool RegularFileSize(const char* path, std::uint64_t& size) {
  struct stat info {};
  if (path[0] == '\0' || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool ReadableButNotWritable(const char* path) {
  if (path[0] == '\0') return false;
  return ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0 && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

bool BackslashSeparatesFolders() { return false; }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  if (::getcwd(buffer, size) == nullptr) return {};
  return {buffer, std::strlen(buffer)};
}

}  // namespace zelto::platform::facts
