// What the start of the process tells the rest of the POSIX layer.
#pragma once

namespace zelto::platform::system {

// The descriptors below this that were open when the run started are the
// ones it was given; a higher one is never taken for one.
inline constexpr int kGivenDescriptors = 64;
bool GivenAtStart(int fd);

// Ends the process at once with `status` (the table's endProcess).
[[noreturn]] int EndProcess(int status);

}  // namespace zelto::platform::system
