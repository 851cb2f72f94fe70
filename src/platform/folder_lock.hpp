// One run per BBS folder at a time: two runs in one folder would share the
// eight work files and each write into the other's.
#pragma once

namespace zelto::platform {

// Takes an exclusive lock on the current folder itself, so that no file of
// its own appears in it, waiting while another run holds it; the lock goes
// with the process. A folder that cannot be opened or a file system without
// locks is run without one.
void LockCurrentFolder();

// Lets the lock go, as the end of the process does, for a further run in
// the same process (the fuzzers').
void UnlockCurrentFolder();

}  // namespace zelto::platform
