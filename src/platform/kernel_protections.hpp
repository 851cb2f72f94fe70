// Linux's protections of the files in a sticky folder that others may
// write (fs.protected_symlinks and fs.protected_regular), which the run
// follows itself where it resolves a link or decides to replace a file, and
// which the words of a failure name. Where the kernel has no such setting
// (Windows, the BSDs, macOS), nothing is protected so.
#pragma once

#include "platform/system.hpp"

namespace zelto::platform::kernel {

enum class Setting : unsigned char { kLinks, kFiles };

// Whether the kernel keeps the file at `path` (its facts, not followed) from
// this run, as `setting` stands: in a sticky folder that every account may
// write (or, for a file at level 2, that its group may write), a file owned
// neither by the run nor by the folder's owner.
bool Protects(const system::PathChar* path, const system::Facts& file, Setting setting);

// The name that a file written through `path` finally has: its symbolic
// links at the last component followed, as the kernel would follow them for
// this run, so that a bulletin kept as a link to a file elsewhere is
// replaced where that file lives and the link stays. The name need not
// exist. Gives 0 or the system's error code. `lookError` and `looked`, when
// given, are what the last look found at the final name: 0 and the facts of
// the file it names (no link), or the error that says it is not there.
int FinalName(const system::PathChar* path, system::Path& name, int* lookError = nullptr,
              system::Facts* looked = nullptr);

// Whether the run may write the regular file at `path`, its facts `file`,
// as the kernel would decide the write: its protections, then the system's
// permissions (system::call::mayWrite, which also says whether it may put
// another file in its place).
int MayWrite(const system::PathChar* path, const system::Facts& file, bool& mayReplace);

}  // namespace zelto::platform::kernel
