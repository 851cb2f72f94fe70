// The very end of a run. One ending decides, when it comes, whether the run
// goes back to a caller in the same process (one that makes many runs in
// one process) or the process ends.
#pragma once

#include <csetjmp>

namespace zelto::platform::ending {

// Ends the run with `status` as its exit status. Safe in a signal handler.
[[noreturn]] void End(int status);

// Where End goes back to instead of ending the process, when a caller in
// the same process has set it, with the status for that caller.
extern std::jmp_buf* gRebound;
extern volatile int gReboundStatus;

}  // namespace zelto::platform::ending
