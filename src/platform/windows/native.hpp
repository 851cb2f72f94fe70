// What Windows calls its files: a handle, a path of UTF-16 units, and the
// volume and file index that make a file itself whatever its names.
#pragma once

#include <cstddef>

#include "platform/windows/win32.hpp"

namespace zelto::platform::system {

using Handle = HANDLE;
using PathChar = wchar_t;

// Room for a path in UTF-16: a configured path has at most 79 characters, a
// bulletin written aside adds a suffix, and one reached through a link the
// folder of the file it leads to.
inline constexpr std::size_t kPathMax = 1024;

// A file whose volume and index Windows will not tell (a standard stream
// handed over with no right to read its attributes) is known as no file
// at all, and is the same as no other, itself included.
struct Identity {
  bool known = false;
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const Identity& other) const {
    return known && other.known && volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
  }
};

// What a replaced bulletin hands on to the one that takes its place: how it
// looks in a listing.
struct Readers {
  DWORD attributes = 0;
};

// The console's colours when the run opened it, given back as it ends.
struct ConsoleAtStart {
  WORD attributes = 0x07;
};

// Windows handles a break on a thread of its own; deferring it takes a lock
// that the break handler waits for, and nothing needs remembering.
struct DeferredSignals {};

}  // namespace zelto::platform::system
