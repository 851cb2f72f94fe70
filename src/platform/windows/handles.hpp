// Opening a file as the run's files are opened, shared by the record files
// and the text file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/win32.hpp"

namespace zelto::platform {

// Room for a path in UTF-16: a configured path has at most 79 characters, a
// bulletin written aside adds a suffix, and one reached through a link the
// folder of the file it leads to.
inline constexpr std::size_t kWidePathMax = 1024;

// A path of zelto.cfg, code page 437 bytes, as the UTF-16 name Windows gives
// files. False when it does not fit.
bool WidePath(const char* path, wchar_t (&wide)[kWidePathMax]);

// The BBS keeps its own files open while the run reads them, and callers
// read the bulletins: every other program may go on reading, writing and
// deleting what the run has open.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW with kShareAll, never inherited by another program; the
// handle, or INVALID_HANDLE_VALUE with GetLastError() set.
HANDLE OpenWide(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL);

// The record and text files keep their handle in the int that holds a
// descriptor on POSIX: Windows keeps handles within 32 bits, so that 32-bit
// and 64-bit programs can hand them to each other, and a handle so kept
// comes back sign-extended, INVALID_HANDLE_VALUE as -1.
inline int Slot(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }
inline HANDLE Handle(int slot) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(slot)); }

// GetLastError() as the cause an Outcome carries.
inline int LastError() { return static_cast<int>(::GetLastError()); }

}  // namespace zelto::platform
