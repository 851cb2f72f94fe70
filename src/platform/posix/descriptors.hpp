// Opening a file as the run's files are opened, shared by the record files
// and the text file.
#pragma once

#include <sys/types.h>

namespace zelto::platform {

// Opens `path` with `flags` (and `mode` for a file it creates), close-on-exec
// and never as the controlling terminal, retrying an open that a signal cut
// short. A FIFO with nobody on its other end refuses at once (ENXIO) instead
// of hanging the nightly run; any other file is waited for as any program
// waits for it, so that a file another program holds under a lease (a shared
// BBS folder) opens once the kernel has broken the lease. The descriptor
// comes back blocking, or -1 with errno set.
int OpenFile(const char* path, int flags, mode_t mode = 0666);

// The flags that open `path` as a record file for reading and writing. Only
// Linux defines reading and writing a FIFO (it never waits for a writer
// then); elsewhere a FIFO is opened for reading alone, as its reader.
int OpenForRecordsFlags(const char* path);

}  // namespace zelto::platform
