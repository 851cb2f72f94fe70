// Linux's protections of the files in a sticky folder that others may
// write (fs.protected_symlinks and fs.protected_regular), as the POSIX layer
// follows them where it resolves a link or replaces a file itself.
#pragma once

#include <sys/stat.h>

namespace zelto::platform::system {

// The level of a protection: 0 off, 1 in a world-writable folder, 2 also in
// a group-writable one. Elsewhere than Linux, 0: no such protection.
int Protection(const char* setting);

// Whether the file that `info` describes, at `path`, is one that the kernel
// keeps from this run at `level`: in a sticky folder that others may write,
// a file owned neither by the run nor by the folder's owner.
bool KernelProtects(const char* path, const struct stat& info, int level);

}  // namespace zelto::platform::system
