// The failure seam: in a build with ZELTO_FAULT_INJECTION every file operation
// asks it first whether it is the one to fail. The shipped program is built
// without it, and then the seam is a constant that the compiler removes.
#pragma once

#include "platform/errors.hpp"

namespace zelto::platform::fault {

// The error to report instead of doing operation `op`, as a finished error
// number, or 0 to go ahead.
#ifdef ZELTO_FAULT_INJECTION
int Next(Op op);
// Called once at exit: reports how many operations the run made.
void Report();
#else
constexpr int Next(Op) { return 0; }
constexpr void Report() {}
#endif

}  // namespace zelto::platform::fault
