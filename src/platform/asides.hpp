// The bulletins being written aside: the name each has while it is
// written, and the name it takes when it is complete. Both bulletins can be
// under way at once at most, the plain one closed before the ANSI one is
// made. Read by the signal handler, which removes every unfinished one.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/system.hpp"

namespace zelto::platform::asides {

struct Aside {
  std::atomic<bool> pending{false};  // the file at `path` is the run's, unfinished
  system::Path path;
  system::Path final;
};

inline constexpr int kCount = 2;

// Entry `number`, counted from 1.
Aside& Entry(int number);
// The number of an entry with no file pending.
int Free();
// Removes the file of an entry, if pending. Safe in a signal handler.
void Remove(int number);

// The folder that holds `path`, as a path of its own ("." for a bare
// name); gives the length of the folder part of `path`.
std::size_t FolderOf(const system::Path& path, system::Path& folder);

}  // namespace zelto::platform::asides
