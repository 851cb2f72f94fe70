// One run per BBS folder at a time: two runs in one folder would share the
// eight work files and each write into the other's.
#pragma once

namespace zelto::platform {

// Takes the lock of the current folder, waiting while another run holds
// it; the lock goes with the process, or with the fresh start of a further
// run in the same process. A folder that cannot be locked is run without a
// lock.
void LockCurrentFolder();

}  // namespace zelto::platform
