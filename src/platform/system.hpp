// The system calls the platform layer is made of: one small table per
// system (posix/system.cpp, windows/system.cpp), reached only through
// Calls(), so that the fault-injection build can put a table of its own in
// front of it and make any call fail, at any use, with any error the system
// gives. Everything else in the platform layer (the record files, the
// protected files, the folder lock, the standard streams) is written once,
// above this table.
//
// Every call gives 0, or the system's own error code (errno, or
// GetLastError() on Windows), and does one thing: none retries, none
// reports. An interrupted call is retried by Retry below, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "native.hpp"

namespace zelto::platform::system {

struct Path {
  PathChar text[kPathMax];
};

enum class Kind : unsigned char {
  kOther,    // a device, a terminal: written and read as it is
  kRegular,  // a file on a disk
  kFolder,
  kStream,   // a pipe or a socket: no size, at its end when drained
};

struct Facts {
  Kind kind = Kind::kOther;
  std::uint64_t size = 0;  // of a regular file; 0 for anything else
  std::uint64_t links = 0;  // the names the file has, 0 when not known
  Identity identity{};
  Keeps keeps{};
};

enum class Follow : unsigned char { kNo, kYes };

enum class Access : unsigned char {
  kRead,     // zelto.cfg
  kRecords,  // a record file, opened for reading and writing and only read
  kRewrite,  // a bulletin written where it is: made when missing, emptied
};

struct Table {
  int (*open)(const PathChar* path, Access access, Handle& file);
  // A new file at a name that nothing has (no link is followed), shaped
  // like the file it will replace when there is one.
  int (*createNew)(const PathChar* path, const Keeps* like, Handle& file);
  // Some bytes: `got` is 0 at the end of the file.
  int (*read)(Handle file, void* bytes, std::size_t length, std::size_t& got);
  // Some bytes: `put` may be fewer than asked, 0 when nothing more fits.
  int (*write)(Handle file, const void* bytes, std::size_t length, std::size_t& put);
  int (*facts)(Handle file, Facts& facts);
  int (*factsAt)(const PathChar* path, Follow follow, Facts& facts);
  // Whether the run may write the file at `path`, and whether it may also
  // put another file in its place.
  int (*mayWrite)(const PathChar* path, bool& mayReplace);
  // Where reading goes on in a file opened before the run (standard input).
  int (*position)(Handle file, std::uint64_t& at);
  int (*sync)(Handle file);
  int (*rename)(const PathChar* from, const PathChar* to);
  int (*remove)(const PathChar* path);
  // The handle is gone whatever the outcome; the error still counts.
  int (*close)(Handle file);
  // Who may read a replaced file, handed on to the one that takes its
  // place: its owner and group, its group alone, its mode, and its other
  // attributes (an ACL, extended attributes) read from the file at `old`.
  int (*keepOwner)(Handle file, const Keeps& old);
  int (*keepGroup)(Handle file, const Keeps& old);
  int (*keepMode)(Handle file, const Keeps& old);
  int (*keepAttributes)(Handle file, const PathChar* old);
  // The name that a file written through `path` finally has, its links
  // followed where the system would follow them for this run; the name
  // need not exist.
  int (*finalName)(const PathChar* path, Path& name);
  // Takes the one lock of the current folder without waiting: Busy() when
  // another run holds it. The lock goes with `lock`'s close or the process.
  int (*lockFolder)(Handle& lock);
  // Puts the entries of the folder at `path` on disk: the names a run made,
  // replaced and removed there survive a power cut.
  int (*syncFolder)(const PathChar* path);
  // Takes a lock on the open file without waiting, held until it is
  // closed: Busy() when another process holds it.
  int (*lockFile)(Handle file);
  // Calls `each` with the name of every entry of the folder at `path`.
  int (*listFolder)(const PathChar* path, void (*each)(const PathChar* name, void* context), void* context);
};

// The table of this build: the system's own (kNative), or in the
// fault-injection build the seam in front of it.
const Table& Calls();
extern const Table kNative;

// Each system's own, and none of them a file operation that can fail.
bool Interrupted(int error);
bool AlreadyExists(int error);
bool Missing(int error);
bool Refused(int error);  // not permitted, to this run or at all
bool Busy(int error);     // a lock another holds
// A rename that a write of the same file can stand in for: the name is a
// mount point of its own, or the folder lets the run write the file but
// not replace it.
bool RenameRefused(int error);
extern const int kNameTooLong;
extern const int kBadHandle;  // what the system says of a file that is not open
extern const int kDiskFull;

// The handle of standard stream 0, 1 or 2.
Handle StandardStream(int number);
// Whether `path` names a descriptor the run was given ("/dev/stdout",
// "/dev/fd/4"): the file as it is open, never to be opened again. `number`
// is the descriptor, `file` its handle;
// `given` says whether the run was given it open.
bool NamesDescriptor(const PathChar* path, int& number, Handle& file, bool& given);
// Whether two kept sets of who may read a file are the same.
bool SameKeeps(const Keeps& a, const Keeps& b);
// Waits `milliseconds`.
void Pause(unsigned milliseconds);
// The configured path, code page 437 bytes, as the system names files.
bool ToPath(const char* configured, Path& path);
// The length of the folder part of `path`, its last separator included.
std::size_t FolderLength(const PathChar* path);
bool IsSeparator(PathChar c);
// Whether the first `end` characters of `path` name a drive ("C:"), which is
// there whenever anything on it is.
bool EndsDrive(const PathChar* path, std::size_t end);
// Whether `error` may mean that a folder on the way to a file is missing
// or is not a folder.
bool FolderOnTheWay(int error);
std::uint64_t ProcessNumber();

// Defers the signals that end or stop the run (a break, on Windows) until
// Allow: what must not be cut in two by them runs in between.
void Defer(DeferredSignals& deferred);
void Allow(const DeferredSignals& deferred);

// The system's part of the start of a run: which standard streams were
// open, and the handlers of the signals (the breaks, on Windows) that end
// or stop a run.
void StartProcess(bool (&streamOpen)[3]);

// The run is ending: nothing may come between it and its end.
void Finishing();

// Ends the process at once with `status`.
[[noreturn]] void EndProcess(int status);

// Makes `call` until it is not interrupted.
template <typename... Params, typename... Args>
int Retry(int (*call)(Params...), Args&&... args) {
  int error;
  do {
    error = call(args...);
  } while (Interrupted(error));
  return error;
}

}  // namespace zelto::platform::system
