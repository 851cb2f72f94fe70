/*
 * Remembers the device and inode of files the run has open, so that a path can be refused for the
 * file it reaches, whatever its name. Protect and NoteWorkFile fill two fixed lists, which
 * Forbidden and ForbiddenName search, so a file is recognised only once it has been noted. Reset
 * empties both lists.
 */
#include "platform/posix/guard.hpp"

#include "platform/errors.hpp"

namespace zelto::platform::guard {
namespace {

struct Identity {
  dev_t device;
  ino_t inode;
};

// The user file and zelto.cfg; the eight work files.
Identity gProtected[2];
int gProtectedCount = 0;
Identity gWorkFiles[8];
int gWorkFileCount = 0;

bool Same(const Identity& identity, const struct stat& info) {
  return identity.device == info.st_dev && identity.inode == info.st_ino;
}

bool Among(const Identity* list, int count, const struct stat& info) {
  for (int i = 0; i < count; ++i)
    if (Same(list[i], info)) return true;
  return false;
}

void Note(int fd, Identity* list, int capacity, int& count) {
  struct stat info {};
  // A FIFO or a terminal is left out, as is a descriptor that fstat cannot describe.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  // A file opened twice keeps one slot, so reopening does not use up the list.
  if (Among(list, count, info)) return;
  if (count < capacity) list[count++] = {info.st_dev, info.st_ino};
}

}  // namespace

void Protect(int fd) { Note(fd, gProtected, 2, gProtectedCount); }

void NoteWorkFile(int fd) { Note(fd, gWorkFiles, 8, gWorkFileCount); }

int Forbidden(const struct stat& info, bool bulletin) {
  if (Among(gProtected, gProtectedCount, info)) return kCauseProtected;
  // Work files are refused to bulletins alone, and a file on both lists gets the protected cause,
  // which is tested first.
  if (bulletin && Among(gWorkFiles, gWorkFileCount, info)) return kCauseWorkFileName;
  return 0;
}

int ForbiddenName(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) == 0)
    if (int cause = Forbidden(info, false)) return cause;
  // stat follows links, so a link to a protected file is caught by its target's inode. A path that
  // names nothing fails both looks and gives 0.
  if (::stat(path, &info) == 0)
    if (int cause = Forbidden(info, false)) return cause;
  return 0;
}

void Reset() { gProtectedCount = gWorkFileCount = 0; }

}  // namespace zelto::platform::guard
