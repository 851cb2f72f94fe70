// The failure seam, in two places, both only in the fault-injection build
// (ZELTO_FAULT_INJECTION, zelto-faulty): every file operation asks it first
// whether it is the one to fail, and every system call goes through its
// table (system::Calls()), which can make any call fail with any error the
// system gives, or come back short, at its N-th use. The shipped program is
// built without it: then Next is a constant that the compiler removes, and
// Calls() is the system's own table.
#pragma once

#include "platform/errors.hpp"

namespace zelto::platform::fault {

// The failure to report instead of doing operation `op`, or success to go
// ahead.
#ifdef ZELTO_FAULT_INJECTION
Outcome Next(Op op);
// Called once at exit: reports how many operations and calls the run made.
void Report();
// How long a run waits for the folder's lock: a minute, or
// ZELTO_FAULT_LOCK_SECONDS.
unsigned LockPatienceSeconds();
#else
constexpr Outcome Next(Op) { return {}; }
constexpr void Report() {}
constexpr unsigned LockPatienceSeconds() { return 60; }
#endif

// The names of the system's error codes ("ENOSPC", "ERROR_DISK_FULL") and
// signals ("SIGTERM") that the seam takes: each system's own table
// (error_names.cpp), in the fault-injection build alone, ended by an entry
// without a name.
struct Named {
  const char* name;
  int number;
};
extern const Named kErrorNames[];
extern const Named kSignalNames[];

}  // namespace zelto::platform::fault
