// The Windows API as the Windows layer takes it: the lean header, without
// the macros that would rename the layer's own functions.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>

// windows.h names DeleteFileA or DeleteFileW "DeleteFile"; so does the
// platform layer, for the clean-up's deletes.
#undef DeleteFile
