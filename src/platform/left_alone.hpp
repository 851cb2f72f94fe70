// The files a run must leave alone, known by what they are (the system's
// identity of a file: device and inode, or volume and file index), not by
// their names: "./users.dat", a second hard link or a symbolic link all
// name the same file.
#pragma once

#include "platform/errors.hpp"
#include "platform/system.hpp"

namespace zelto::platform::left_alone {

// The user file and zelto.cfg, as `facts` describe them, opened at `path`
// (nullptr for standard input): only ever read. Both the file opened and
// whatever `path` names at any later moment are kept, so that one replaced
// under the run (an editor saving zelto.cfg, a BBS rewriting its user file)
// stays left alone. A file that is not a regular one (a pipe, a terminal)
// holds no data to lose and is not kept.
void Add(const system::Facts& facts, const char* path);

// A work file the run has just made: no bulletin may replace it, for the
// clean-up would delete the bulletin with it.
void NoteWorkFile(const system::Facts& facts);

// The cause that forbids replacing or deleting the file that `facts`
// describe (Cause::kLeftAlone, or Cause::kWorkFileName for a bulletin), or
// Cause::kNone.
// A file the run made itself is its own, whatever file had its identity
// before.
Cause Forbidden(const system::Facts& facts, bool bulletin);

// The same for the file open on `file`.
Cause ForbiddenOpen(system::Handle file, bool bulletin);

// The same for the file at `path`, as the name itself (a link is looked at,
// not followed) and as the file it leads to; a name that does not exist is
// not forbidden.
Cause ForbiddenName(const system::PathChar* path);

}  // namespace zelto::platform::left_alone
