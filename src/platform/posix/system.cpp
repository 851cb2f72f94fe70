// The POSIX table of system calls. Each entry is the system call itself, or
// the few calls POSIX needs for one of the table's steps; none retries an
// interrupted call and none decides anything of the run's.
#include "platform/system.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto::platform::system {
namespace {

int ErrorOf(int result) { return result == 0 ? 0 : errno; }

// Every file the run opens is close-on-exec and never its controlling
// terminal. Non-blocking first, for a FIFO with nobody on its other end,
// which then refuses at once (ENXIO) instead of hanging the nightly run. A
// regular file never blocks such an open but for a lease, which the
// non-blocking open refuses with EWOULDBLOCK after asking its holder to let
// go: then the run waits for it, as any program would. The descriptor
// comes back blocking.
int OpenFile(const char* path, int flags, mode_t mode, int& fd) {
  flags |= O_NOCTTY | O_CLOEXEC;
  fd = ::open(path, flags | O_NONBLOCK, mode);
  if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) fd = ::open(path, flags, mode);
  if (fd < 0) return errno;
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return 0;
}

Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegular;
  if (S_ISDIR(mode)) return Kind::kFolder;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return Kind::kStream;
  return Kind::kOther;
}

void Describe(const struct stat& info, Facts& facts) {
  facts.kind = KindOf(info.st_mode);
  facts.size = facts.kind == Kind::kRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
  facts.identity = {info.st_dev, info.st_ino};
  facts.keeps = {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
}

// A record file is opened for reading and writing, and a FIFO as its
// reader alone: holding it for writing too would make the run its own
// writer, waiting for itself for ever. Only Linux defines opening a FIFO
// for both (it never waits for a writer then); elsewhere the FIFO is known
// before the open.
int OpenRecords(const char* path, Handle& file) {
#ifndef __linux__
  struct stat before {};
  if (::stat(path, &before) == 0 && S_ISFIFO(before.st_mode)) return OpenFile(path, O_RDONLY, 0, file);
#endif
  if (int error = OpenFile(path, O_RDWR, 0, file)) return error;
  struct stat info {};
  if (::fstat(file, &info) != 0 || !S_ISFIFO(info.st_mode)) return 0;
  int reader = -1;
  int error = OpenFile(path, O_RDONLY, 0, reader);
  ::close(file);
  file = reader;
  return error;
}

int Open(const PathChar* path, Access access, Handle& file) {
  switch (access) {
    case Access::kRead: return OpenFile(path, O_RDONLY, 0, file);
    case Access::kRecords: return OpenRecords(path, file);
    case Access::kRewrite: return OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, file);
  }
  return EINVAL;
}

// A file that will replace another starts readable by its owner alone and
// gets the old one's owner and mode next; a new one gets the usual mode.
int CreateNew(const PathChar* path, const Keeps* like, Handle& file) {
  return OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, like != nullptr ? 0600 : 0666, file);
}

int Read(Handle file, void* bytes, std::size_t length, std::size_t& got) {
  ssize_t done = ::read(file, bytes, length);
  if (done < 0) return errno;
  got = static_cast<std::size_t>(done);
  return 0;
}

int Write(Handle file, const void* bytes, std::size_t length, std::size_t& put) {
  ssize_t done = ::write(file, bytes, length);
  if (done < 0) return errno;
  put = static_cast<std::size_t>(done);
  return 0;
}

int FactsOf(Handle file, Facts& facts) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return errno;
  Describe(info, facts);
  return 0;
}

int FactsAt(const PathChar* path, Follow follow, Facts& facts) {
  struct stat info {};
  if ((follow == Follow::kYes ? ::stat(path, &info) : ::lstat(path, &info)) != 0) return errno;
  Describe(info, facts);
  return 0;
}

// Whoever the run is (root included), as the kernel would decide a write.
// The folder's own permission decides a replacement, when it is tried.
int MayWrite(const PathChar* path, bool& mayReplace) {
  mayReplace = true;
  return ErrorOf(::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS));
}

int Position(Handle file, std::uint64_t& at) {
  off_t here = ::lseek(file, 0, SEEK_CUR);
  if (here < 0) return errno;
  at = static_cast<std::uint64_t>(here);
  return 0;
}

int Sync(Handle file) { return ErrorOf(::fsync(file)); }

int Rename(const PathChar* from, const PathChar* to) { return ErrorOf(::rename(from, to)); }

int Remove(const PathChar* path) { return ErrorOf(::unlink(path)); }

// Linux has closed the descriptor even when close reports an error, and an
// interrupted close has closed it too: a close is never made twice.
int Close(Handle file) {
  if (::close(file) == 0 || errno == EINTR) return 0;
  return errno;
}

// A change of owner clears the set-id bits of the mode, so the mode comes after it.
int KeepOwner(Handle file, const Keeps& old) { return ErrorOf(::fchown(file, old.owner, old.group)); }

int KeepMode(Handle file, const Keeps& old) { return ErrorOf(::fchmod(file, old.mode)); }

// Symbolic links at the last component are followed, so that a bulletin kept
// as a link to a file elsewhere is replaced where that file lives and the
// link stays.
int FinalName(const PathChar* path, Path& name) {
  std::size_t length = std::strlen(path);
  if (length >= kPathMax) return ENAMETOOLONG;
  std::memcpy(name.text, path, length + 1);
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(name.text, &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    char target[kPathMax];
    ssize_t got = ::readlink(name.text, target, sizeof target - 1);
    if (got < 0) return errno;
    auto targetLength = static_cast<std::size_t>(got);
    target[targetLength] = '\0';
    // A relative target is relative to the folder of the link.
    std::size_t folder = target[0] == '/' ? 0 : FolderLength(name.text);
    if (folder + targetLength >= kPathMax) return ENAMETOOLONG;
    std::memcpy(name.text + folder, target, targetLength + 1);
  }
}

// The folder itself is locked, so that no file of the run's own appears in it.
int LockFolder(Handle& lock) {
  lock = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return errno;
  if (::flock(lock, LOCK_EX) == 0) return 0;
  int error = errno;
  ::close(lock);
  lock = -1;
  return error;
}

}  // namespace

const Table kNative = {
    Open, CreateNew, Read, Write, FactsOf, FactsAt, MayWrite, Position, Sync, Rename, Remove, Close,
    KeepOwner, KeepMode, FinalName, LockFolder,
};

bool Interrupted(int error) { return error == EINTR; }
bool AlreadyExists(int error) { return error == EEXIST; }
bool Missing(int error) { return error == ENOENT; }
bool Refused(int error) { return error == EACCES || error == EPERM; }
const int kNameTooLong = ENAMETOOLONG;
const int kBadHandle = EBADF;

Handle StandardStream(int number) { return number; }

bool ToPath(const char* configured, Path& path) {
  std::size_t length = std::strlen(configured);
  if (length >= kPathMax) return false;
  std::memcpy(path.text, configured, length + 1);
  return true;
}

std::size_t FolderLength(const PathChar* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

bool IsSeparator(PathChar c) { return c == '/'; }

bool EndsDrive(const PathChar*, std::size_t) { return false; }

bool FolderOnTheWay(int error) { return error == ENOENT || error == ENOTDIR; }

std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace zelto::platform::system
