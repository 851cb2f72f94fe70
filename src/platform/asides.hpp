// The files a bulletin is written to before it takes the bulletin's place:
// "folder/.name.zelto-PID-N" beside "folder/name", or in the board's folder
// when the bulletin's refuses a new file. Both bulletins can be under way
// at once at most, the plain one closed before the ANSI one is made. Read
// by the signal handler, which removes every unfinished one.
//
// A bulletin written in place keeps its complete copy, renamed
// ".name.zelto-whole", until the bulletin holds it; a run killed or a
// power cut in between leaves that copy, and the next run puts it in the
// bulletin before anything else (PutBackWholeCopy).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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

// The name of attempt `attempt` at an aside of `final` in `folder` (its
// own folder, or the board's "."), or of its complete copy there.
bool AsideName(const system::Path& final, const system::Path& folder, unsigned attempt, system::Path& name);
bool WholeCopyName(const system::Path& final, const system::Path& folder, system::Path& name);

// Whether the file at `path` is one that a run of zelto made aside: a
// plain file of one name, marked as zelto's, not a file the run leaves
// alone, and the run's account's or, when `bulletinOwner` is given, the
// owner's of the bulletin it was made for (a run as root gives an aside
// the bulletin's owner before it takes the bulletin's place); with `held`,
// whether a run still holds it.
bool MadeByZelto(const system::PathChar* path, const std::uint64_t* bulletinOwner, bool& held);

// Removes what earlier runs, killed before they could, left of their work
// on the bulletin `final` (owned by `*bulletinOwner`, when there is one)
// in `folder`: its asides that no run holds. A complete copy is left for
// the next run to put in place.
void Sweep(const system::Path& final, const std::uint64_t* bulletinOwner, const system::Path& folder);

}  // namespace zelto::platform::asides
