/*
 * Reads a protection level from the kernel's settings and, at that level, judges a file by its
 * folder's mode and by who owns both.
 */
#include "platform/posix/protections.hpp"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system.hpp"

namespace zelto::platform::system {

// When the setting cannot be read, the protection Linux has by default.
int Protection(const char* setting) {
#ifdef __linux__
  char path[64] = "/proc/sys/fs/";
  std::strncat(path, setting, sizeof path - std::strlen(path) - 1);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  char level = '1';
  ssize_t got = ::read(fd, &level, 1);
  ::close(fd);
  // Only the first byte counts: '2' gives 2, while an empty read or '7' gives 1.
  return got == 1 && level >= '0' && level <= '2' ? level - '0' : 1;
#else
  (void)setting;
  return 0;
#endif
}

bool KernelProtects(const char* path, const struct stat& info, int level) {
  if (level == 0) return false;
  // Stays the current folder when FolderLength finds no folder part.
  char folder[kPathMax] = ".";
  const std::size_t length = FolderLength(path);
  if (length > 0) {
    std::memcpy(folder, path, length);
    folder[length] = '\0';
  }
  struct stat holder {};
  if (::stat(folder, &holder) != 0 || (holder.st_mode & S_ISVTX) == 0) return false;
  // A sticky folder of mode 1775 counts as open at level 2, not at 1.
  const bool open = (holder.st_mode & S_IWOTH) != 0 || (level == 2 && (holder.st_mode & S_IWGRP) != 0);
  return open && info.st_uid != ::geteuid() && info.st_uid != holder.st_uid;
}

}  // namespace zelto::platform::system
