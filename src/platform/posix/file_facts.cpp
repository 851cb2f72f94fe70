// What only POSIX tells about a path, for the words of a failure.
#include "platform/file_facts.hpp"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zelto::platform::facts {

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
