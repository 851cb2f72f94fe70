// The user file read where it lies: one read-only mapping of it, shared with
// the page cache, so that however large the file grows none of it is copied
// into the run's own memory, and its records are looked at in place.
//
// A page that vanishes under the run (another process has cut the file
// short, or the disk cannot give the page back) raises SIGBUS when it is
// touched. The handler lets the run go on: from that page on the mapping
// reads as zeros, and the mapping is marked lost, for the read that touched
// it to report as the failed read it is.
#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace zelto::platform::mapping {

// The bytes of the regular file open at `fd`, which `info` describes. The
// mapping made before is kept while it maps the same file, unchanged
// (device, inode, size, modification and change times), so that reopening
// the user file for each pass costs nothing; any other file is mapped anew.
// Nullptr for an empty file, one that cannot be mapped, or a system without
// the guard: it is read as before.
const unsigned char* Of(int fd, const struct stat& info);

// The length of the mapping: the size of the file when it was mapped.
std::uint64_t Length();

// The read of a record nobody looks at: touches every page below `end` that
// no such read has touched yet, so that the kernel brings it in now, from the
// disk if need be, as read() would, or finds it gone. The census reads the
// whole file this way, and the passes after it look at their records.
void Touch(std::uint64_t end);

// True when a page of the mapping has vanished since it was made.
bool Lost();

// Lets the mapping go: the next run in this process maps its file afresh.
void Reset();

}  // namespace zelto::platform::mapping
