// Writing bytes until all of them are written: a system may take only some
// of a write (a pipe, a disk nearly full, a signal in the middle).
#pragma once

#include <cstddef>

#include "platform/system.hpp"

namespace zelto::platform {

// 0 when every byte went, the system's error code, or kCauseShortWrite
// when the file took nothing more (a full disk, a file-size limit).
int WriteAll(system::Handle file, const void* bytes, std::size_t length);

}  // namespace zelto::platform
