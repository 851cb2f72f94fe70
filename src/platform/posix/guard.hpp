// The files a run must leave alone, known by what they are (device and
// inode), not by their names: "./users.dat", a second hard link or a symbolic
// link all name the same file.
#pragma once

#include <sys/stat.h>

namespace zelto::platform::guard {

// The user file and zelto.cfg, open on `fd`: only ever read. A file that is
// not a regular one (a pipe, a terminal) holds no data to lose and is not
// kept.
void Protect(int fd);

// A work file the run has just made, open on `fd`: no bulletin may replace it,
// for the clean-up would delete the bulletin with it.
void NoteWorkFile(int fd);

// The cause that forbids replacing or deleting the file `info` describes
// (kCauseProtected, or kCauseWorkFileName when `bulletin`), or 0.
int Forbidden(const struct stat& info, bool bulletin);

// The same for the file at `path`, as the name itself (a link is looked at,
// not followed) and as the file it leads to; a name that does not exist is
// not forbidden.
int ForbiddenName(const char* path);

// Forgets every file, as at the start of a run.
void Reset();

}  // namespace zelto::platform::guard
