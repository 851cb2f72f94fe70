/*
 * Remembers the identities of certain files and tells from them whether a file may be replaced or
 * deleted. Protect and NoteWorkFile each fill a list from an open handle; Forbidden looks a handle
 * up, and ForbiddenName opens a path to reach the same lookup. A file is found only once noted, so
 * noting comes before the checks.
 */
#include "platform/windows/guard.hpp"

#include "platform/errors.hpp"
#include "platform/windows/handles.hpp"

namespace zelto::platform::guard {
namespace {

struct Identity {
  DWORD volume;
  DWORD indexHigh;
  DWORD indexLow;
};

// The user file and zelto.cfg; the eight work files.
Identity gProtected[2];
int gProtectedCount = 0;
Identity gWorkFiles[8];
int gWorkFileCount = 0;

bool IdentityOf(HANDLE file, Identity& identity) {
  BY_HANDLE_FILE_INFORMATION info {};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool Among(const Identity* list, int count, const Identity& identity) {
  for (int i = 0; i < count; ++i)
    if (list[i].volume == identity.volume && list[i].indexHigh == identity.indexHigh &&
        list[i].indexLow == identity.indexLow)
      return true;
  return false;
}

void Note(HANDLE file, Identity* list, int capacity, int& count) {
  Identity identity {};
  // A file noted twice, under whatever name, takes one place in the list.
  if (!IdentityOf(file, identity) || Among(list, count, identity)) return;
  if (count < capacity) list[count++] = identity;
}

// The name itself when `flags` holds FILE_FLAG_OPEN_REPARSE_POINT, else the
// file it leads to. Only attributes are asked for: nobody's sharing can
// refuse that.
int ForbiddenAt(const wchar_t* path, DWORD flags) {
  HANDLE file = OpenWide(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // With false, a path meets the protected list alone: a work file can still be deleted by its
  // name.
  int cause = Forbidden(file, false);
  ::CloseHandle(file);
  return cause;
}

}  // namespace

void Protect(HANDLE file) { Note(file, gProtected, 2, gProtectedCount); }

void NoteWorkFile(HANDLE file) { Note(file, gWorkFiles, 8, gWorkFileCount); }

int Forbidden(HANDLE file, bool bulletin) {
  Identity identity {};
  if (!IdentityOf(file, identity)) return 0;
  // Looked up first, so a file in both lists gives kCauseProtected.
  if (Among(gProtected, gProtectedCount, identity)) return kCauseProtected;
  if (bulletin && Among(gWorkFiles, gWorkFileCount, identity)) return kCauseWorkFileName;
  return 0;
}

int ForbiddenName(const wchar_t* path) {
  // For a link to the protected user file, this look meets the link itself and gives 0; the next
  // follows it and gives kCauseProtected.
  if (int cause = ForbiddenAt(path, FILE_FLAG_OPEN_REPARSE_POINT)) return cause;
  return ForbiddenAt(path, 0);
}

}  // namespace zelto::platform::guard
