// The clean-up's operations on a folder's entries: a work file deleted,
// and the folder's entries put on disk.
#pragma once

#include "platform/errors.hpp"

namespace zelto::platform {

// Deletes the named file; never the user file or zelto.cfg (kAccessDenied).
Outcome DeleteFile(const char* path);

// Puts the entries of the folder at `path` on disk (Op::kSyncFolder): what the run
// made and deleted there survives a power cut. A folder the run may not
// read cannot be put on disk by it, and is left to the file system.
Outcome SyncFolder(const char* path);

}  // namespace zelto::platform
