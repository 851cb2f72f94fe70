// What only POSIX tells about a path, for the words of a failure.
#include "platform/file_facts.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/decimal.hpp"
#include "platform/posix/protections.hpp"

namespace zelto::platform::facts {
namespace {

// Texts laid one after another in the caller's buffer.
class Store {
 public:
  Store(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  // `text` with a NUL after it, or an empty text when it does not fit.
  std::string_view Keep(std::string_view text) {
    if (text.size() + 1 > size_ - used_) return {};
    char* at = buffer_ + used_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    used_ += text.size() + 1;
    return {at, text.size()};
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// The name that the account files give a user or group number, read from
// the file itself: the C library's own look-up needs its shared parts,
// which a static build does not have. Empty when the file has no such
// number, or cannot be read.
std::string_view NameOf(const char* file, unsigned number, char* name, std::size_t room) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Only the start of a line is looked at: "name:password:number:...".
  char line[256];
  std::size_t length = 0;
  bool found = false;
  auto matches = [&]() {
    std::string_view text(line, length);
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos || first == 0 || first >= room) return false;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    std::string_view digits = text.substr(second + 1);
    digits = digits.substr(0, digits.find(':'));
    if (digits.empty() || digits.size() > 10) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value != number) return false;
    std::memcpy(name, line, first);
    length = first;
    return true;
  };
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !found; ++i) {
      if (chunk[i] == '\n') {
        found = matches();
        if (!found) length = 0;
      } else if (length < sizeof line) {
        line[length++] = chunk[i];
      }
    }
    if (found) break;
  }
  if (!found && length > 0) found = matches();
  ::close(fd);
  if (!found) return {};
  return {name, length};
}

// "nobody", or "user 65534" for a number the account file does not name.
std::string_view Account(Store& store, const char* file, const char* kind, unsigned number) {
  char name[128];
  std::string_view known = NameOf(file, number, name, sizeof name);
  if (!known.empty()) return store.Keep(known);
  char text[64];
  std::size_t length = std::strlen(kind);
  std::memcpy(text, kind, length);
  text[length++] = ' ';
  const char* end = PutDecimal(text + length, number);
  return store.Keep({text, static_cast<std::size_t>(end - text)});
}

}  // namespace

std::size_t MissingDrive(const char*) { return 0; }

bool ReadableButNotWritable(const char* path) {
  if (path[0] == '\0') return false;
  return ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0 && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

KernelProtection ProtectionOf(const char* path) {
  struct stat info {};
  if (path[0] == '\0' || ::lstat(path, &info) != 0) return KernelProtection::kNone;
  if (S_ISLNK(info.st_mode) && system::KernelProtects(path, info, system::Protection("protected_symlinks") == 0 ? 0 : 1))
    return KernelProtection::kLink;
  if (S_ISREG(info.st_mode) && system::KernelProtects(path, info, system::Protection("protected_regular")))
    return KernelProtection::kFile;
  return KernelProtection::kNone;
}

Refused WhyRefused(int error, const char* path, char* buffer, std::size_t size) {
  Refused refused;
  if ((error != EACCES && error != EPERM) || path[0] == '\0') return refused;
  Store store(buffer, size);
  struct stat info {};
  // The owner and mode are told only when they are what keeps the run
  // out: the system does refuse this account the write.
  if (::stat(path, &info) == 0) {
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 || errno != EACCES) return refused;
  } else {
    if (errno != ENOENT) return refused;
    // No file yet: the run may not make one in its folder.
    std::string_view whole(path);
    const std::size_t slash = whole.rfind('/');
    refused.ofFolder = true;
    if (slash != std::string_view::npos) refused.folder = store.Keep(whole.substr(0, slash == 0 ? 1 : slash));
    const char* folder = refused.folder.empty() ? "." : refused.folder.data();
    if ((slash != std::string_view::npos && refused.folder.empty()) || ::stat(folder, &info) != 0) return {};
    if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0 || errno != EACCES) return {};
  }
  refused.kind = Refusal::kOwnerAndMode;
  refused.account = Account(store, "/etc/passwd", "user", static_cast<unsigned>(::geteuid()));
  refused.owner = Account(store, "/etc/passwd", "user", static_cast<unsigned>(info.st_uid));
  if ((info.st_mode & S_IWGRP) != 0)
    refused.group = Account(store, "/etc/group", "group", static_cast<unsigned>(info.st_gid));
  refused.mode = static_cast<unsigned>(info.st_mode & 07777);
  return refused;
}

std::string_view LookAlike(std::string_view name, char* buffer, std::size_t size) {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return {};
  std::string_view found;
  while (const dirent* entry = ::readdir(folder)) {
    std::string_view entryName(entry->d_name);
    if (LooksLike(entryName, name) && entryName.size() < size) {
      std::memcpy(buffer, entryName.data(), entryName.size());
      found = {buffer, entryName.size()};
      break;
    }
  }
  ::closedir(folder);
  return found;
}

bool BackslashSeparatesFolders() { return false; }

bool PathsInCodePage437() { return false; }

std::size_t KeptLength(std::string_view path) { return path.size(); }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  if (::getcwd(buffer, size) == nullptr) return {};
  return {buffer, std::strlen(buffer)};
}

std::size_t ForStandardError(char*, std::size_t length, std::size_t) { return length; }

}  // namespace zelto::platform::facts
