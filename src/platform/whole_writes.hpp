// Writing bytes until all of them are written: a system may take only some
// of a write (a pipe, a disk nearly full, a signal in the middle).
#pragma once

#include <cstddef>

#include "platform/system.hpp"

namespace zelto::platform {

// How a whole write ended: every byte gone, the system's error, or a file
// that took nothing more (a full disk, a file-size limit).
struct [[nodiscard]] WholeWrite {
  int error = 0;      // the system's error code, or 0
  bool full = false;  // the file took nothing more, the system saying nothing

  explicit operator bool() const { return error != 0 || full; }
};

WholeWrite WriteAll(system::Handle file, const void* bytes, std::size_t length);

}  // namespace zelto::platform
