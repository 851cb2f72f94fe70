#include "platform/folder_lock.hpp"

#include "platform/windows/handles.hpp"

namespace zelto::platform {
namespace {

HANDLE gLock = nullptr;

// "Global\zelto-folder-VVVVVVVV-HHHHHHHHLLLLLLLL": the volume and the index
// of the folder, so that every name of the folder (a drive letter, a share,
// a link) meets the same lock, in every session of the machine.
void LockName(const BY_HANDLE_FILE_INFORMATION& folder, const wchar_t* space, wchar_t (&name)[64]) {
  wchar_t* out = name;
  for (const wchar_t* c = space; *c != L'\0'; ++c) *out++ = *c;
  for (const wchar_t* c = L"\\zelto-folder-"; *c != L'\0'; ++c) *out++ = *c;
  auto hex = [&out](DWORD value) {
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = L"0123456789ABCDEF"[(value >> shift) & 0xF];
  };
  hex(folder.dwVolumeSerialNumber);
  *out++ = L'-';
  hex(folder.nFileIndexHigh);
  hex(folder.nFileIndexLow);
  *out = L'\0';
}

}  // namespace

// A named mutex stands for the folder: Windows gives it up when its process
// ends, however it ends, and no file of its own appears among the BBS's.
void LockCurrentFolder() {
  if (gLock != nullptr) return;
  HANDLE folder = OpenWide(L".", FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (folder == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info {};
  bool known = ::GetFileInformationByHandle(folder, &info) != 0;
  ::CloseHandle(folder);
  if (!known) return;
  wchar_t name[64];
  LockName(info, L"Global", name);
  HANDLE lock = ::CreateMutexW(nullptr, FALSE, name);
  if (lock == nullptr) {
    // Only an administrator may make a name for every session; a sysop's
    // own account locks within its session.
    LockName(info, L"Local", name);
    lock = ::CreateMutexW(nullptr, FALSE, name);
  }
  if (lock == nullptr) return;
  // A run that ended without letting go (killed) leaves the lock abandoned,
  // and the wait takes it all the same.
  DWORD waited = ::WaitForSingleObject(lock, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(lock);
    return;
  }
  gLock = lock;
}

}  // namespace zelto::platform
