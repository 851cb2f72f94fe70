// The POSIX table of system calls. Each entry is the system call itself, or
// the few calls POSIX needs for one of the table's steps; none retries an
// interrupted call and none decides anything of the run's.
#include "platform/system.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif

#include "platform/cp437.hpp"

#ifdef ZELTO_COVERAGE
#include <sys/resource.h>
extern "C" int __llvm_profile_write_file(void);
#endif

namespace zelto::platform::system {
namespace {

// The descriptors below this that were open when the run started are the
// ones it was given; a higher one is never taken for one.
constexpr int kGivenDescriptors = 64;
// Written whole at the start of every run, before the run opens anything.
bool gGiven[kGivenDescriptors];

bool GivenAtStart(int fd) { return fd >= 0 && fd < kGivenDescriptors && gGiven[fd]; }

int ErrorOf(int result) { return result == 0 ? 0 : errno; }

// Every file the run opens is close-on-exec and never its controlling
// terminal. Non-blocking first, for a FIFO with nobody on its other end,
// which then refuses at once (ENXIO) instead of hanging the nightly run. A
// regular file never blocks such an open but for a lease, which the
// non-blocking open refuses with EWOULDBLOCK after asking its holder to let
// go: then the run waits for it, as any program would. OpenFile gives the
// descriptor back blocking but for a plain file (OpenLooked).
int OpenNonBlocking(const char* path, int flags, mode_t mode, int& fd) {
  flags |= O_NOCTTY | O_CLOEXEC;
  fd = ::open(path, flags | O_NONBLOCK, mode);
  if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) fd = ::open(path, flags, mode);
  return fd < 0 ? errno : 0;
}

// A file made anew is a plain file, whose open never waits.
int OpenFile(const char* path, int flags, mode_t mode, int& fd) {
  fd = ::open(path, flags | O_NOCTTY | O_CLOEXEC, mode);
  return fd < 0 ? errno : 0;
}

Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegular;
  if (S_ISDIR(mode)) return Kind::kFolder;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return Kind::kStream;
  return Kind::kOther;
}

// What tells a file written aside for zelto's beside its name: the sticky
// bit of its mode, which no reader changes and no plain file has, and the
// last access time it is made with, which writes leave (the run reads its
// own asides without moving it). Either marks it.
constexpr timespec kAsideMark = {946684799, 123456789};

void Describe(const struct stat& info, Facts& facts) {
  facts.kind = KindOf(info.st_mode);
  facts.size = facts.kind == Kind::kRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
  facts.links = static_cast<std::uint64_t>(info.st_nlink);
  facts.identity = {info.st_dev, info.st_ino};
  facts.readers = {info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
  facts.link = S_ISLNK(info.st_mode);
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
  facts.mode = static_cast<unsigned>(info.st_mode & 07777);
  facts.markedAside = S_ISREG(info.st_mode) &&
                      ((info.st_mode & S_ISVTX) != 0 ||
                       (info.st_atim.tv_sec == kAsideMark.tv_sec && info.st_atim.tv_nsec == kAsideMark.tv_nsec));
}

// Opened non-blocking, then looked at: what the open found is the run's
// facts of it, and only a file that is no plain file gets its blocking
// reads and writes back (the flag changes nothing for a plain file's).
int OpenLooked(const char* path, int flags, mode_t mode, int& fd, Facts& facts, bool* fifo = nullptr) {
  if (int error = OpenNonBlocking(path, flags, mode, fd)) return error;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  Describe(info, facts);
  if (fifo != nullptr) *fifo = S_ISFIFO(info.st_mode);
  // The status flags are the open's own: the rest of `flags` is no status.
  if (!S_ISREG(info.st_mode)) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return 0;
}

// A record file is opened for reading and writing, and a FIFO as its
// reader alone: holding it for writing too would make the run its own
// writer, waiting for itself for ever. Only Linux defines opening a FIFO
// for both (it never waits for a writer then); elsewhere the FIFO is known
// before the open.
int OpenRecords(const char* path, Handle& file, Facts& facts) {
#ifndef __linux__
  struct stat before {};
  if (::stat(path, &before) == 0 && S_ISFIFO(before.st_mode)) return OpenLooked(path, O_RDONLY, 0, file, facts);
#endif
  bool fifo = false;
  if (int error = OpenLooked(path, O_RDWR, 0, file, facts, &fifo)) return error;
  if (!fifo) return 0;
  int reader = -1;
  int error = OpenLooked(path, O_RDONLY, 0, reader, facts);
  ::close(file);
  file = reader;
  return error;
}

int Open(const PathChar* path, Access access, Handle& file, Facts& facts) {
  switch (access) {
    case Access::kRead: return OpenLooked(path, O_RDONLY, 0, file, facts);
    case Access::kRecords: return OpenRecords(path, file, facts);
    case Access::kRewrite: return OpenLooked(path, O_WRONLY | O_CREAT, 0666, file, facts);
  }
  return EINVAL;
}

// A file that will replace another starts readable by its owner alone and
// gets the old one's owner and mode next; a new one gets the usual mode.
int CreateNew(const PathChar* path, const Readers* like, Handle& file) {
  return OpenFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, like != nullptr ? 0600 : 0666, file);
}

// The aside is opened for reads, the run's own, that leave its last access
// time as it is (Linux; a new file is the run's, which O_NOATIME asks).
#ifdef O_NOATIME
constexpr int kNoAccessTime = O_NOATIME;
#else
constexpr int kNoAccessTime = 0;
#endif

// The aside's lock and mark. One that will take another's place gets that
// one's mode next, so its own needs no look: readable by its owner alone.
int HoldAndMark(int fd, const Readers* like) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
  mode_t mode = 0600;
  if (like == nullptr) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    mode = info.st_mode & 07777;
  }
  if (::fchmod(fd, mode | S_ISVTX) != 0) return errno;
  const timespec times[2] = {kAsideMark, {0, UTIME_OMIT}};
  if (::futimens(fd, times) != 0) return errno;
  return 0;
}

// Made as a file of no name in the aside's folder, held and marked, and
// only then given its name (Linux's O_TMPFILE): a run killed on the way
// leaves nothing, and another board's sweep never finds it unheld. Where
// the folder's file system makes no such file, made by its name and held
// and marked at once.
int CreateAside(const PathChar* path, const Readers* like, Handle& file) {
  const mode_t mode = like != nullptr ? 0600 : 0666;
#if defined(O_TMPFILE) && defined(__linux__)
  char folder[kPathMax] = ".";
  const std::size_t length = FolderLength(path);
  if (length > 0) {
    std::memcpy(folder, path, length);
    folder[length] = '\0';
  }
  const int unnamed = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY | kNoAccessTime, mode);
  if (unnamed >= 0) {
    char self[40] = "/proc/self/fd/";
    char* end = self + std::strlen(self);
    char digits[12];
    int count = 0;
    for (int rest = unnamed; rest > 0 || count == 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0) *end++ = digits[--count];
    *end = '\0';
    int error = HoldAndMark(unnamed, like);
    if (error == 0 && ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
      file = unnamed;
      return 0;
    }
    if (error == 0) error = errno;
    ::close(unnamed);
    // No /proc to name it through: made by its name below.
    if (error != ENOENT) return error;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return errno;
  }
#endif
  if (int error = OpenFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kNoAccessTime, mode, file)) return error;
  if (int error = HoldAndMark(file, like)) {
    ::close(file);
    (void)::unlink(path);
    return error;
  }
  return 0;
}

// The bulletin it is about to become keeps no sign of an aside in its mode;
// its last access time still marks it until it has the bulletin's name.
int UnmarkAside(Handle file, unsigned mode) {
  if ((mode & S_ISVTX) != 0 && ::fchmod(file, static_cast<mode_t>(mode & 06777)) != 0) return errno;
  return 0;
}

int Truncate(Handle file, std::uint64_t length) { return ErrorOf(::ftruncate(file, static_cast<off_t>(length))); }

int Seek(Handle file, std::uint64_t at) { return ::lseek(file, static_cast<off_t>(at), SEEK_SET) < 0 ? errno : 0; }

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

// Whoever the run is (root included), as its permissions decide a write.
// The folder's own permission decides a replacement, when it is tried.
// A folder is never opened for writing, whatever its permissions say.
int MayWrite(const PathChar* path, bool folder, bool& mayReplace) {
  mayReplace = true;
  if (folder) return EISDIR;
  return ErrorOf(::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS));
}

// The folder's permission to take a name from it, the sticky folder's rule
// (only the entry's owner, the folder's or root may), and unlink's refusal
// of a folder, as the kernel decides them for the run's effective account.
int MayRemove(const PathChar* path) {
  struct stat entry {};
  if (::lstat(path, &entry) != 0) return errno;
#ifdef __linux__
  if (S_ISDIR(entry.st_mode)) return EISDIR;
#else
  if (S_ISDIR(entry.st_mode)) return EPERM;
#endif
  const char* slash = std::strrchr(path, '/');
  char folder[kPathMax] = ".";
  if (slash != nullptr) {
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
  }
  if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat holder {};
  if (::stat(folder, &holder) != 0) return errno;
  const uid_t account = ::geteuid();
  if ((holder.st_mode & S_ISVTX) != 0 && account != 0 && account != entry.st_uid && account != holder.st_uid)
    return EPERM;
  return 0;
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
int SetOwner(Handle file, const Readers& old) { return ErrorOf(::fchown(file, old.owner, old.group)); }

int SetGroup(Handle file, const Readers& old) { return ErrorOf(::fchown(file, static_cast<uid_t>(-1), old.group)); }

// A file written aside (the one file given a mode) keeps its mark, the
// sticky bit, until it is in place.
int SetMode(Handle file, const Readers& old) { return ErrorOf(::fchmod(file, old.mode | S_ISVTX)); }

// The extended attributes of the file at `old`, its ACL among them
// (system.posix_acl_access), each set on the new file unless it has the
// same already: a security label the system gives every new file alike
// needs no privilege to keep.
int CopyAttributes(Handle file, const PathChar* old) {
#ifdef __linux__
  char names[4096];
  ssize_t length = ::listxattr(old, names, sizeof names);
  if (length < 0) return errno == ENOTSUP ? 0 : errno;
  // What the folder gave the new file of its own (a default ACL) goes, so
  // that it has the old one's attributes and no others.
  char given[4096];
  const ssize_t givenLength = ::flistxattr(file, given, sizeof given);
  if (givenLength < 0 && errno != ENOTSUP) return errno;
  for (const char* name = given; givenLength > 0 && name < given + givenLength; name += std::strlen(name) + 1) {
    bool kept = false;
    for (const char* was = names; was < names + length && !kept; was += std::strlen(was) + 1)
      kept = std::strcmp(was, name) == 0;
    if (!kept && ::fremovexattr(file, name) != 0) return errno;
  }
  for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
    char value[4096];
    char present[4096];
    ssize_t size = ::getxattr(old, name, value, sizeof value);
    if (size < 0) return errno;
    ssize_t now = ::fgetxattr(file, name, present, sizeof present);
    if (now == size && std::memcmp(value, present, static_cast<std::size_t>(size)) == 0) continue;
    if (::fsetxattr(file, name, value, static_cast<std::size_t>(size), 0) != 0) return errno;
  }
  return 0;
#else
  (void)file;
  (void)old;
  return 0;
#endif
}

int ReadLink(const PathChar* path, Path& target) {
  ssize_t got = ::readlink(path, target.text, kPathMax - 1);
  if (got < 0) return errno;
  target.text[got] = '\0';
  return 0;
}

// The system's places for the locks of its programs, where every account
// may make a file, in the order they are looked for.
constexpr const char* kLockPlaces[] = {"/run/lock", "/var/lock", "/tmp"};

// "/run/lock/zelto-DEVICE-INODE": the folder's lock is a file of its own,
// named by the folder's identity, so that every path to the folder (a
// link, a bind mount) meets the same lock, and two folders are two locks
// whatever files they share; nothing appears among the BBS's files. The
// file stays when the run ends: the lock goes with the descriptor.
void LockName(const char* place, const Identity& folder, char (&name)[96]) {
  char* out = name;
  for (const char* c = place; *c != '\0'; ++c) *out++ = *c;
  for (const char* c = "/zelto-"; *c != '\0'; ++c) *out++ = *c;
  auto hex = [&out](std::uint64_t value) {
    for (int shift = 60; shift >= 0; shift -= 4) *out++ = "0123456789abcdef"[(value >> shift) & 0xF];
  };
  hex(static_cast<std::uint64_t>(folder.device));
  *out++ = '-';
  hex(static_cast<std::uint64_t>(folder.inode));
  *out = '\0';
}

bool IsFolder(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Opened for reading alone, whichever account made it, and never made
// where a file of that name is already (which an account's folder that
// others may write would refuse to another account's run); one that is
// not a plain file is no lock. The lock file is in the first of the places
// that is a folder: the open itself says so when it finds or makes the file.
int LockFolder(const Identity& folder, bool make, Handle& lock) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  for (const char* place : kLockPlaces) {
    char name[96];
    LockName(place, folder, name);
    fd = ::open(name, kFlags);
    if (fd < 0 && errno == ENOENT && make) {
      fd = ::open(name, kFlags | O_CREAT | O_EXCL, 0644);
      // Every account's run must be able to open it, whatever the umask.
      if (fd >= 0) (void)::fchmod(fd, 0644);
      if (fd < 0 && errno == EEXIST) fd = ::open(name, kFlags);
    }
    if (fd >= 0) break;
    const int error = errno;
    if (IsFolder(place)) return error;
  }
  if (fd < 0) return ENOENT;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  lock = fd;
  return 0;
}

int SyncFolder(const PathChar* path) {
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ErrorOf(::fsync(fd));
  ::close(fd);
  return error;
}

int LockFile(Handle file) { return ErrorOf(::flock(file, LOCK_EX | LOCK_NB)); }

int Pause(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return 0;
}

#if defined(__linux__) && defined(_GNU_SOURCE)
// Linux's own listing, read straight into a buffer of the run's: the C
// library's would first look at the folder and take memory for it.
int ListFolder(const PathChar* path, void (*each)(const PathChar* name, void* context), void* context) {
  const int folder = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY);
  if (folder < 0) return errno;
  // Not on the stack, below which each entry's look would go on: the run
  // lists one folder at a time.
  alignas(8) static unsigned char entries[32768];
  int error = 0;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    // Each entry: inode (8 bytes), offset (8), its length (2), type (1), name.
    for (long at = 0; at < got;) {
      unsigned short length = 0;
      std::memcpy(&length, entries + at + 16, sizeof length);
      if (length == 0) break;
      each(reinterpret_cast<const char*>(entries + at + 19), context);
      at += length;
    }
  }
  ::close(folder);
  return error;
}
#else
int ListFolder(const PathChar* path, void (*each)(const PathChar* name, void* context), void* context) {
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) each(entry->d_name, context);
  int error = errno;
  ::closedir(folder);
  return error;
}
#endif

// The process: its start, its signals and its end.

sigset_t gHandled;  // every signal the run handles, written at every start
Events gEvents;     // where they go, given at every start

// Which descriptors were open when the run started, in one look at them
// all: poll marks each number that is no open file (POLLNVAL). A standard
// stream it marks is asked once more, by a look that also knows a stream
// opened only as a path.
int StartProcess(bool (&streamOpen)[3]) {
  pollfd all[kGivenDescriptors];
  for (int fd = 0; fd < kGivenDescriptors; ++fd) all[fd] = {fd, 0, 0};
  const bool polled = ::poll(all, kGivenDescriptors, 0) >= 0;
  for (int fd = 0; fd < kGivenDescriptors; ++fd)
    gGiven[fd] = polled ? (all[fd].revents & POLLNVAL) == 0 : ::fcntl(fd, F_GETFD) != -1;
  for (int fd = 0; fd < 3; ++fd) {
    streamOpen[fd] = gGiven[fd] || ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
    gGiven[fd] = streamOpen[fd];
    if (streamOpen[fd]) continue;
    // Occupy the number; a later open must never land on it.
    int holder = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (holder != fd && holder >= 0) ::close(holder);
  }
  // A file-size limit makes a write fail (101) rather than kill the run, and
  // a closed pipe makes a write fail with its own number.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  return 0;
}

#ifdef ZELTO_COVERAGE
// The coverage build writes its profile on every way out, which _exit
// would skip. A run stopped for want of descriptors (a file limit of
// three) leaves none for the profile, and the profile's runtime would say
// so on standard error, after the run's own words: the run is over and the
// end of the process would close its files anyway, so they are closed
// first; the standard output and standard error stay. A run given a limit
// on the size of its files (the tests give one the plain bulletin cannot
// fit in) would have its profile cut at that size and left out of the
// report: the run's own files are done, so its soft limit is raised to the
// hard one, which the tests leave as it was.
void WriteProfile() {
  rlimit size{};
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max;
    (void)::setrlimit(RLIMIT_FSIZE, &size);
  }
  const int probe = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    ::close(probe);
  } else {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      const rlim_t last = limit.rlim_cur < 1024 ? limit.rlim_cur : 1024;
      for (rlim_t fd = 0; fd < last; ++fd)
        if (fd != 1 && fd != 2) ::close(static_cast<int>(fd));
    }
  }
  (void)__llvm_profile_write_file();
}
#endif

// Whether the kernel raised the signal (the terminal's interrupt key) rather
// than another process. Linux says so in a code of its own; elsewhere it is
// any code that no sending process gives.
bool FromKernel(int code) {
#ifdef SI_KERNEL
  return code == SI_KERNEL;
#else
  return code != SI_USER && code != SI_QUEUE;
#endif
}

// Delivers `number` again with its default action: the run ends, or stops,
// by it as though nothing had caught it.
void Redeliver(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

// A signal that comes while the run defers them is noted by its handler
// and raised again by the last Allow, so that a deferral costs no system
// call. `gRaisedAgain` tells the handler that the signal it then gets is
// the one noted, and whether the kernel sent it first.
volatile sig_atomic_t gDeferring = 0;      // Defers not yet allowed
volatile sig_atomic_t gNoted = 0;          // the signal that came meanwhile, or 0
volatile sig_atomic_t gNotedByKernel = 0;  // ...and whether the kernel raised it
volatile sig_atomic_t gRaisedAgain = 0;    // the noted one, being raised again

bool Noted(int number, const siginfo_t* info) {
  if (gDeferring == 0) return false;
  if (gNoted == 0) {
    gNoted = number;
    gNotedByKernel = info != nullptr && FromKernel(info->si_code) ? 1 : 0;
  }
  return true;
}

void OnEnd(int number, siginfo_t* info, void*) {
  if (Noted(number, info)) return;
  bool byKernel = info != nullptr && FromKernel(info->si_code);
  if (gRaisedAgain == number) {
    byKernel = gNotedByKernel != 0;
    gRaisedAgain = 0;
  }
  gEvents.end({number == SIGINT, number == SIGINT && byKernel, number});
}

// The run's handler for `number`; `before`, when given, receives the one it
// replaced. False when the system refused it.
bool Install(int number, void (*handler)(int, siginfo_t*, void*), struct sigaction* before = nullptr) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_mask = gHandled;
  return ::sigaction(number, &action, before) == 0;
}

void OnStop(int number, siginfo_t* info, void*) {
  if (Noted(number, info)) return;
  if (gRaisedAgain == number) gRaisedAgain = 0;
  int saved = errno;
  gEvents.stop(true);
  Redeliver(number);  // stopped here until continued
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  (void)Install(number, OnStop);
  gEvents.stop(false);
  errno = saved;
}

// The run's handler for `number`, unless the run was started with it
// ignored (as under nohup): then it is given back as it was, ignored.
void Watch(int number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction before {};
  if (Install(number, handler, &before) && before.sa_handler == SIG_IGN) (void)::sigaction(number, &before, nullptr);
}

// The keyboard break, SIGTERM and SIGHUP end the run; the terminal's stop
// key stops it.
int WatchEvents(const Events& events) {
  gEvents = events;
  gDeferring = 0;
  gNoted = 0;
  gNotedByKernel = 0;
  gRaisedAgain = 0;
  constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
  sigemptyset(&gHandled);
  for (int number : kEnding) sigaddset(&gHandled, number);
  sigaddset(&gHandled, SIGTSTP);
  // Held back meanwhile: one that comes between a handler and the ignoring
  // given back is dropped as the ignored one it is, or handled after.
  sigset_t before;
  const bool held = ::sigprocmask(SIG_BLOCK, &gHandled, &before) == 0;
  for (int number : kEnding) Watch(number, OnEnd);
  Watch(SIGTSTP, OnStop);
  if (held) (void)::sigprocmask(SIG_SETMASK, &before, nullptr);
  return 0;
}

int Defer(DeferredSignals&) {
  gDeferring = gDeferring + 1;
  return 0;
}

// The last one raises what came meanwhile: the handler, with every handled
// signal blocked as ever while it runs, then ends or stops the run.
int Allow(const DeferredSignals&) {
  gDeferring = gDeferring - 1;
  if (gDeferring != 0 || gNoted == 0) return 0;
  const int number = gNoted;
  gNoted = 0;
  gRaisedAgain = number;
  return ErrorOf(::raise(number));
}

// End by the same signal, so that whoever started the run sees what ended it.
int EndByEvent(const Event& event) {
#ifdef ZELTO_COVERAGE
  WriteProfile();
#endif
  Redeliver(event.number);
  ::_exit(128 + event.number);
}

int ProcessNumber(std::uint64_t& number) {
  number = static_cast<std::uint64_t>(::getpid());
  return 0;
}

// _exit, never exit: the run holds nothing the C library should flush, and
// no handler registered by anyone else gets to run after a failure stop.
[[noreturn]] int EndProcess(int status) {
#ifdef ZELTO_COVERAGE
  // A signal that came now would write the profile again over the
  // half-written one, so every signal waits for the _exit.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  WriteProfile();
#endif
  ::_exit(status);
}

// The console: the controlling terminal, spoken to in UTF-8 and ECMA-48.
// The signals that end or stop the run wait while it is written, or are
// being handled: no signal interrupts a console write.

// What the console calls of one console operation put together, written
// at its end by ConsoleFlush: a progress update is one write to the
// terminal, its cursor placement and its text.
struct ConsoleOutput {
  char bytes[1024];
  std::size_t used;
};
ConsoleOutput gConsoleOutput;  // emptied at every opening of the console

int ConsoleOpen(Handle& console, ConsoleAtStart&) {
  gConsoleOutput.used = 0;
  console = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  return console < 0 ? errno : 0;
}

// Safe in a signal handler, as every console call here is.
int PutAll(Handle console, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t done = ::write(console, bytes, length);
    if (done < 0) return errno;
    if (done == 0) return EIO;
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
  return 0;
}

int Put(Handle console, const char* bytes, std::size_t length) {
  ConsoleOutput& out = gConsoleOutput;
  if (out.used + length > sizeof out.bytes) {
    const int error = PutAll(console, out.bytes, out.used);
    out.used = 0;
    if (error != 0) return error;
    if (length > sizeof out.bytes) return PutAll(console, bytes, length);
  }
  std::memcpy(out.bytes + out.used, bytes, length);
  out.used += length;
  return 0;
}

int ConsoleFlush(Handle console) {
  ConsoleOutput& out = gConsoleOutput;
  const int error = PutAll(console, out.bytes, out.used);
  out.used = 0;
  return error;
}

int ConsoleWrite(Handle console, const unsigned char* glyphs, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    char glyph[4];
    if (int error = Put(console, glyph, cp437::ToUtf8(glyphs[i], glyph))) return error;
  }
  return 0;
}

int ConsoleLineEnd(Handle console) { return Put(console, "\r\n", 2); }

// PC colour numbers in the order blue-green-red; ECMA-48 counts red-green-blue.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The SGR sequence of the attribute: bits 0-2 the foreground, bit 3 bright,
// bits 4-6 the background, bit 7 blink.
int ConsoleAttribute(Handle console, std::uint8_t attribute) {
  char sgr[16];
  char* out = sgr;
  auto put = [&out](const char* text) {
    while (*text != '\0') *out++ = *text++;
  };
  put("\x1b[0;");
  *out++ = (attribute & 0x08) != 0 ? '9' : '3';
  *out++ = kAnsiColour[attribute & 0x07];
  put(";4");
  *out++ = kAnsiColour[(attribute >> 4) & 0x07];
  if ((attribute & 0x80) != 0) put(";5");
  *out++ = 'm';
  return Put(console, sgr, static_cast<std::size_t>(out - sgr));
}

int ConsoleOwnAttributes(Handle console, const ConsoleAtStart&) { return Put(console, "\x1b[0m", 4); }

int ConsoleClear(Handle console) { return Put(console, "\x1b[H\x1b[2J", 7); }

// A row or a column in decimal, as ECMA-48 writes it; 0 below the first.
char* PutNumber(char* out, int value) {
  auto rest = static_cast<unsigned>(value > 0 ? value : 0);
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

int ConsolePlace(Handle console, int column, int row) {
  char sequence[32];
  char* out = sequence;
  *out++ = '\x1b';
  *out++ = '[';
  out = PutNumber(out, row);
  *out++ = ';';
  out = PutNumber(out, column);
  *out++ = 'H';
  return Put(console, sequence, static_cast<std::size_t>(out - sequence));
}

// A terminal leaves the cursor on the last column of a full row until the
// next character comes.
int ConsoleWrapped(Handle, bool& wrapped) {
  wrapped = false;
  return 0;
}

// The terminal driver has echoed a Ctrl-C typed at the terminal as "^C"
// already when it echoes control characters.
int ConsoleEchoed(Handle console, bool& echoed) {
  echoed = false;
#ifdef ECHOCTL  // not POSIX, though Linux, the BSDs and macOS all have it
  termios modes{};
  if (::tcgetattr(console, &modes) != 0) return errno;
  echoed = (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ECHOCTL) != 0;
#else
  (void)console;
#endif
  return 0;
}

// The console is the controlling terminal, and only that terminal knows
// this process's session.
int ConsoleShows(Handle stream, bool& shows) {
  shows = false;
  const pid_t session = ::tcgetsid(stream);
  if (session < 0) return errno;
  shows = session == ::getsid(0);
  return 0;
}

// What the words of a failure look up. Permissions as the kernel checks
// them for the run's effective account, as it opens a file.
int Allows(const PathChar* path, Right right) {
  const int wanted = right == Right::kRead ? R_OK : right == Right::kWrite ? W_OK : W_OK | X_OK;
  return ErrorOf(::faccessat(AT_FDCWD, path, wanted, AT_EACCESS));
}

int AccountOf(Account& account) {
  account.number = ::geteuid();
  account.name[0] = '\0';
  return 0;
}

int CurrentFolder(Path& folder) { return ::getcwd(folder.text, kPathMax) != nullptr ? 0 : errno; }

// A POSIX path has no drives: one tree holds every name.
int FindDrive(const PathChar*, bool& there) {
  there = true;
  return ENOTSUP;
}

// A terminal shows the words' bytes as they are: it has no code page.
int ConsolePage(Handle, unsigned& page) {
  page = kWordsPage;
  return 0;
}

int InCodePage(unsigned, const char* words, std::size_t length, char* shown, std::size_t room, std::size_t& made) {
  if (length > room) return ERANGE;
  std::memcpy(shown, words, length);
  made = length;
  return 0;
}

}  // namespace

const Table kNative = {
    .open = Open,
    .createNew = CreateNew,
    .read = Read,
    .write = Write,
    .facts = FactsOf,
    .factsAt = FactsAt,
    .mayWrite = MayWrite,
    .mayRemove = MayRemove,
    .position = Position,
    .sync = Sync,
    .rename = Rename,
    .remove = Remove,
    .close = Close,
    .setOwner = SetOwner,
    .setGroup = SetGroup,
    .setMode = SetMode,
    .copyAttributes = CopyAttributes,
    .readLink = ReadLink,
    .lockFolder = LockFolder,
    .syncFolder = SyncFolder,
    .lockFile = LockFile,
    .listFolder = ListFolder,
    .createAside = CreateAside,
    .unmarkAside = UnmarkAside,
    .truncate = Truncate,
    .seek = Seek,
    .startProcess = StartProcess,
    .watchEvents = WatchEvents,
    .defer = Defer,
    .allow = Allow,
    .endByEvent = EndByEvent,
    .processNumber = ProcessNumber,
    .pause = Pause,
    .endProcess = EndProcess,
    .consoleOpen = ConsoleOpen,
    .consoleWrite = ConsoleWrite,
    .consoleFlush = ConsoleFlush,
    .consoleLineEnd = ConsoleLineEnd,
    .consoleAttribute = ConsoleAttribute,
    .consoleOwnAttributes = ConsoleOwnAttributes,
    .consoleClear = ConsoleClear,
    .consolePlace = ConsolePlace,
    .consoleWrapped = ConsoleWrapped,
    .consoleEchoed = ConsoleEchoed,
    .consoleShows = ConsoleShows,
    .allows = Allows,
    .account = AccountOf,
    .currentFolder = CurrentFolder,
    .findDrive = FindDrive,
    .consolePage = ConsolePage,
    .inCodePage = InCodePage,
};

bool IsInterrupted(int error) { return error == EINTR; }
bool AlreadyExists(int error) { return error == EEXIST; }
bool Missing(int error) { return error == ENOENT; }
bool Refused(int error) { return error == EACCES || error == EPERM; }
bool Busy(int error) { return error == EWOULDBLOCK || error == EAGAIN; }
bool RenameRefused(int error) { return error == EBUSY || error == EXDEV || Refused(error); }
const int kNameTooLong = ENAMETOOLONG;
const int kBadHandle = EBADF;
const int kDiskFull = ENOSPC;

Handle StandardStream(int number) { return number; }

const PathChar* const kDescriptorFolders[] = {"/proc/self/fd", "/proc/thread-self/fd", "/dev/fd"};
const std::size_t kDescriptorFolderCount = std::size(kDescriptorFolders);

const int kGivenHandles = kGivenDescriptors;

bool GivenHandle(int number, Handle& file) {
  file = number;
  return GivenAtStart(number);
}

// An aside's mark is no part of who may read it.
bool SameReaders(const Readers& a, const Readers& b) {
  return a.owner == b.owner && a.group == b.group && (a.mode & 06777) == (b.mode & 06777);
}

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

}  // namespace zelto::platform::system
