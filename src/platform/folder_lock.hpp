// One run per BBS folder at a time: two runs in one folder would share the
// eight work files and each write into the other's.
#pragma once

#include "platform/errors.hpp"

namespace zelto::platform {

// Takes the lock of the current folder. A run that finds another holding
// it says so on standard error at once and waits for it, but not for ever:
// after a minute it gives up (kLockViolation), having touched nothing. The
// lock is the folder's own: two paths to one folder meet it, two folders
// sharing zelto.cfg by a link do not, and a lock a script took on the
// folder or on zelto.cfg (`flock -n . zelto`) is another lock altogether.
// A folder that cannot be locked at all is run without a lock. The lock
// goes with the process, or with the fresh start of a further run in the
// same process.
Outcome LockCurrentFolder();

// The same lock without waiting, for --check: another run that holds it
// gives at once what a run gives after its minute (kLockViolation).
Outcome TryLockCurrentFolder();
// Lets the lock go before the process ends: --check holds it only for the
// instant of its test.
void UnlockCurrentFolder();

}  // namespace zelto::platform
