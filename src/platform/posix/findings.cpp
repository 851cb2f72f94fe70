// What the words of a failure and the kernel's protections need to know of
// POSIX that no call tells: its constants and its few pure rules.
#include <cerrno>
#include <cstring>

#include "platform/system.hpp"

namespace zelto::platform::system {

const int kAccessRefused = EACCES;
const int kLinkLoop = ELOOP;

bool HeldOpen(int) { return false; }

// Whatever keeps a file that the run may read from being written: its mode,
// a read-only disk, a program running from it.
bool NotWritable(int error) { return error != 0; }

const PathChar* ProtectionSetting(bool links) {
#ifdef __linux__
  return links ? "/proc/sys/fs/protected_symlinks" : "/proc/sys/fs/protected_regular";
#else
  (void)links;
  return nullptr;
#endif
}

const PathChar* const kAccountNames = "/etc/passwd";
const PathChar* const kGroupNames = "/etc/group";
const bool kOwnersAndModes = true;

std::size_t NameLengthOnDisk(const char*, std::size_t length) { return length; }

const bool kPathsInCodePage437 = false;

std::size_t WordsOf(const PathChar* name, std::size_t length, char* words, std::size_t room) {
  if (length > room) return 0;
  std::memcpy(words, name, length);
  return length;
}

const unsigned kWordsPage = 0;
const bool kLinesEndCrLf = false;

}  // namespace zelto::platform::system
