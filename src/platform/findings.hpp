// What the file system says about a path after an operation on it failed:
// the facts behind the words of a failure. Looking never changes anything
// and never fails the run; a fact that cannot be had is simply not known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system.hpp"

namespace zelto::platform::findings {

enum class FolderTrouble : unsigned char { kNone, kMissing, kNotAFolder };

// The first folder on the way to a file that does not exist or is not a
// folder: the first `length` characters of the path. Only looked for when
// `error` (an errno) says a folder on the way is at fault.
struct BlockedFolder {
  FolderTrouble trouble = FolderTrouble::kNone;
  std::size_t length = 0;
};
BlockedFolder FindBlockedFolder(int error, const char* path);

// The length of the drive ("Q:") that `path` starts with, when this
// computer has no such drive; 0 otherwise, and always where paths have no
// drives.
std::size_t MissingDrive(const char* path);

// Whether two paths name one file (the same device and inode).
bool SameFile(const char* a, const char* b);

// The size of a regular file.
bool RegularFileSize(const char* path, std::uint64_t& size);
// Whether `path` (configured bytes) names anything, a link followed.
bool IsThere(const char* path);

// Whether this process may read the file but not write it: a read-only
// file, or one on a read-only disk.
bool ReadableButNotWritable(const char* path);

// Which of the kernel's protections of a sticky folder that every account
// may write keeps this run from following the link at `path`, or from
// writing the file there, when it belongs to another account.
enum class KernelProtection : unsigned char { kNone, kLink, kFile };
KernelProtection ProtectionOf(const char* path);

// What keeps the run from writing the file at `path`, after the system
// refused it with `error`: on POSIX the account of the run and the owner
// and mode of the file, or of the folder it would be made in when there is
// none; on Windows the read-only attribute, another program that holds the
// file, or the file's permissions and the account of the run.
enum class Refusal : unsigned char {
  kUnknown,
  kOwnerAndMode,  // account, owner, mode; group when the mode lets it write
  kReadOnlyAttribute,
  kHeldOpen,     // open in another program that lets nobody else write it
  kPermissions,  // the file's permissions keep `account` out
};
struct Refused {
  Refusal kind = Refusal::kUnknown;
  bool ofFolder = false;     // the facts are of the folder, `folder`
  std::string_view account;  // the run's, "user 1001" when it has no name
  std::string_view owner;
  std::string_view group;   // empty unless the mode lets the group write
  std::string_view folder;  // as in the path; empty for the current folder
  unsigned mode = 0;        // the permission bits
};
// The names are kept in `buffer`, which must outlive the answer.
// `right` is the right refused: a bulletin's write, or the read of the user
// file or zelto.cfg.
Refused WhyRefused(int error, const char* path, char* buffer, std::size_t size,
                   system::Right right = system::Right::kWrite);

// Whether the system says that the file at `path`, or the folder it would
// be made in, is on a disk or file system that takes no writes.
bool OnReadOnlyDisk(const char* path);

// The account the run is, as the words of a refusal name it ("bbs", "user
// 1001"), kept in `buffer`; empty when the system does not say.
std::string_view RunAccount(char* buffer, std::size_t size);

// A name in the current folder that is `name` but for its case, or `name`
// with ".txt" after it (which Windows does not show): the first such name,
// or an empty text.
std::string_view LookAlike(std::string_view name, char* buffer, std::size_t size);

// Whether `entry` is such a name for `name`, which is in lower case.
inline bool LooksLike(std::string_view entry, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&lower](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (lower(a[i]) != b[i]) return false;
    return true;
  };
  if (entry == name) return false;
  if (same(entry, name)) return true;
  return entry.size() == name.size() + 4 && same(entry.substr(0, name.size()), name) &&
         same(entry.substr(name.size()), ".txt");
}

// Whether a backslash separates folders in a path (Windows), and so is never
// part of a name.
bool BackslashSeparatesFolders();

// Whether the paths of zelto.cfg are code page 437 text that the system
// turns into names of its own (Windows, whose names are Unicode), rather
// than bytes that name files as they are.
bool PathsInCodePage437();

// How much of the last name in `path` the file system keeps: all of it, or
// (Windows) all but the spaces and dots at its end.
std::size_t NameLengthOnDisk(std::string_view path);

// The current folder, or an empty text when it cannot be had; in the
// encoding of the words (below).
std::string_view CurrentFolder(char* buffer, std::size_t size);

// The words of a failure are made in one encoding, the bytes of the system
// (POSIX) or UTF-8 (Windows). This turns the finished text in place into
// what standard error shows: on Windows the console's output code page when
// standard error is the console, else UTF-8 with CR LF line ends; on POSIX
// the bytes as they are. Gives the new length.
std::size_t ForStandardError(char* text, std::size_t length, std::size_t capacity);

}  // namespace zelto::platform::findings
