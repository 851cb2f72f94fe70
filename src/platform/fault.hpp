// The failure seam: in a build with ZELTO_FAULT_INJECTION every file operation
// asks it first whether it is the one to fail. The shipped program is built
// without it, and then the seam is a constant that the compiler removes.
#pragma once

#include "platform/errors.hpp"

namespace zelto::platform::fault {

// The failure to report instead of doing operation `op`, or success to go
// ahead.
#ifdef ZELTO_FAULT_INJECTION
Outcome Next(Op op);
// Called once at exit: reports how many operations the run made.
void Report();
#else
constexpr Outcome Next(Op) { return {}; }
constexpr void Report() {}
#endif

}  // namespace zelto::platform::fault
