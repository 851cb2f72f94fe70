// What the file system says about a path after an operation on it failed:
// the facts behind the words of a failure. Looking never changes anything
// and never fails the run; a fact that cannot be had is simply not known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelto::platform::facts {

enum class FolderTrouble : unsigned char { kNone, kMissing, kNotAFolder };

// The first folder on the way to a file that does not exist or is not a
// folder: the first `length` characters of the path. Only looked for when
// `error` (an errno) says a folder on the way is at fault.
struct BlockedFolder {
  FolderTrouble trouble = FolderTrouble::kNone;
  std::size_t length = 0;
};
BlockedFolder FindBlockedFolder(int error, const char* path);

// Whether two paths name one file (the same device and inode).
bool SameFile(const char* a, const char* b);

// The size of a regular file.
bool RegularFileSize(const char* path, std::uint64_t& size);

// Whether this process may read the file but not write it: a read-only
// file, or one on a read-only disk.
bool ReadableButNotWritable(const char* path);

// Which of the kernel's protections of a sticky folder that every account
// may write keeps this run from following the link at `path`, or from
// writing the file there, when it belongs to another account.
enum class KernelProtection : unsigned char { kNone, kLink, kFile };
KernelProtection ProtectionOf(const char* path);

// Whether a backslash separates folders in a path (Windows), and so is never
// part of a name.
bool BackslashSeparatesFolders();

// The current folder, or an empty text when it cannot be had.
std::string_view CurrentFolder(char* buffer, std::size_t size);

}  // namespace zelto::platform::facts
