// What a POSIX system calls its files: a descriptor, a path of bytes, and
// the device and inode that make a file itself whatever its names.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>
#include <sys/types.h>

namespace zelto::platform::system {

using Handle = int;
using PathChar = char;

// The longest path the system takes, its terminating NUL included.
inline constexpr std::size_t kPathMax = PATH_MAX;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

// What a replaced bulletin hands on to the one that takes its place: who
// owns it and who may read it.
struct Readers {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

// A terminal takes its own attributes back from one escape sequence: there
// is nothing to remember of it.
struct ConsoleAtStart {};

// Nothing to keep: a deferral is a count that the handlers read.
struct DeferredSignals {};

}  // namespace zelto::platform::system
