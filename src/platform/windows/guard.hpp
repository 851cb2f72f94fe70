// The files a run must leave alone, known by what they are (the volume's
// serial number and the file's index on it), not by their names: "users.dat",
// ".\USERS.DAT", a second hard link or a symbolic link all name the same file.
#pragma once

#include "platform/windows/win32.hpp"

namespace zelto::platform::guard {

// The user file and zelto.cfg, open on `file`: only ever read. What is not a
// file on a disk (a pipe, the console) holds no data to lose and is not kept.
void Protect(HANDLE file);

// A work file the run has just made, open on `file`: no bulletin may replace
// it, for the clean-up would delete the bulletin with it.
void NoteWorkFile(HANDLE file);

// The cause that forbids replacing or deleting the file open on `file`
// (kCauseProtected, or kCauseWorkFileName when `bulletin`), or 0.
int Forbidden(HANDLE file, bool bulletin);

// The same for the file at `path`, as the name itself (a link is looked at,
// not followed) and as the file it leads to; a name that does not exist is
// not forbidden.
int ForbiddenName(const wchar_t* path);

}  // namespace zelto::platform::guard
