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
#include <type_traits>

#include "native.hpp"

namespace zelto::platform::system {

struct Path {
  PathChar text[kPathMax];
};

enum class Kind : unsigned char {
  kOther,    // a device, a terminal: written and read as it is
  kRegular,  // a file on a disk
  kFolder,
  kStream,  // a pipe or a socket: no size, at its end when drained
};

struct Facts {
  Kind kind = Kind::kOther;
  std::uint64_t size = 0;   // of a regular file; 0 for anything else
  std::uint64_t links = 0;  // the names the file has, 0 when not known
  Identity identity{};
  Readers readers{};
  // A symbolic link (on Windows any reparse point), when looked at where it
  // is (Follow::kNo).
  bool link = false;
  // Windows' read-only attribute; false where files have none.
  bool readOnly = false;
  // Who owns the file and who may write it, where the system keeps that in
  // numbers and bits (POSIX): its owner's and its group's numbers and its
  // mode, the sticky bit among it; all 0 on Windows.
  std::uint64_t owner = 0;
  std::uint64_t group = 0;
  unsigned mode = 0;
  // Made by zelto as a file written aside (markAside).
  bool markedAside = false;
};

enum class Follow : unsigned char { kNo, kYes };

enum class Access : unsigned char {
  kRead,     // zelto.cfg
  kRecords,  // a record file, opened for reading and writing and only read
  kRewrite,  // a bulletin written where it is: made when missing, never emptied
};

// What the system tells a run while it works: a keyboard break (Ctrl-C,
// Ctrl-Break), or an end that does not come from the keyboard (SIGTERM,
// SIGHUP; on Windows the console closed, a log-off, a shutdown). `number`
// is the system's own (the signal, the console's event).
struct Event {
  bool isBreak = false;
  bool fromTerminal = false;  // a break the terminal raised, not another process
  int number = 0;
};

// Where the events go: the ending policy above the table. `stop` is called
// as the terminal's stop key stops the run (true) and as it goes on (false).
struct Events {
  void (*end)(const Event& event);
  void (*stop)(bool stopping);
};

// What the system's own permission check is asked (allows).
enum class Right : unsigned char {
  kRead,
  kWrite,
  kMakeFileIn,  // a folder: make a new file in it
};

// The account the run is, as the system knows it: its number (POSIX's
// effective user id), and its name where the system gives it (Windows'
// logon name; empty on POSIX, whose account files name it).
struct Account {
  std::uint64_t number = 0;
  PathChar name[256] = {};
};

// When a call that a signal cut short is made again (system_calls.def).
enum WhenInterrupted : unsigned char { kAgain, kOnce };

// The table: one field for each call of system_calls.def.
struct Table {
#define ZELTO_SYSTEM_CALL(field, name, interrupted, type) std::add_pointer_t<type> field;
#include "platform/system_calls.def"
#undef ZELTO_SYSTEM_CALL
};

// The table of this build: the system's own (kNative), or in the
// fault-injection build the seam in front of it.
const Table& Calls();
extern const Table kNative;

// Each system's own, and none of them a file operation that can fail.
bool IsInterrupted(int error);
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
// The folders in which the system names the descriptors of the process
// that looks ("/proc/self/fd/1", "/dev/fd/1"), followed as any path is;
// none on Windows.
extern const PathChar* const kDescriptorFolders[];
extern const std::size_t kDescriptorFolderCount;
// Whether two kept sets of who may read a file are the same.
bool SameReaders(const Readers& a, const Readers& b);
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

// The error numbers of the system's one table (errors.cpp): its error code
// as the sysop's error number (platform/errors.hpp), nothing looked at.
int ErrorNumber(int error);
// Whether `error`, said of a missing file, may as well mean that a folder on
// the way to it is missing: POSIX's ENOENT; Windows says which.
bool MissingMayBeFolder(int error);

// The handles numbered from 3 up to this that the run may have been given
// open when it started (none on Windows), and whether it was given `number`.
extern const int kGivenHandles;
bool GivenHandle(int number, Handle& file);

// What the words of a failure and the kernel's protections need to know of
// the system, that no call tells (findings.cpp of each system).
extern const int kAccessRefused;  // what the system says of a right it refuses (EACCES)
extern const int kLinkLoop;       // of a name that leads through too many links
// Whether `error` says that another program holds the file open and lets
// no other write it (Windows' sharing and lock violations).
bool HeldOpen(int error);
// Whether the failure of a write that the run's own permission check was
// asked about (allows) says the file cannot be written for its own reasons:
// its permissions or mode, a read-only disk; not another program's hold.
bool NotWritable(int error);
// The file behind Linux's setting of one of its protections of a sticky
// folder that others may write: "/proc/sys/fs/protected_symlinks", and
// "/proc/sys/fs/protected_regular" when `links` is false; nullptr where the
// kernel has no such protection (Windows, the BSDs, macOS).
const PathChar* ProtectionSetting(bool links);
// The files that name the accounts and the groups by their numbers
// ("name:password:number:..."): /etc/passwd and /etc/group; nullptr where
// the system names the account itself (Windows).
extern const PathChar* const kAccountNames;
extern const PathChar* const kGroupNames;
// Whether a file's owner and mode are what lets an account write it
// (POSIX), rather than its permissions in a list (Windows).
extern const bool kOwnersAndModes;
// How much of the last name in `path` the file system keeps: all of it,
// or (Windows) all but the spaces and dots at its end.
std::size_t NameLengthOnDisk(const char* path, std::size_t length);
// Whether the paths of zelto.cfg are code page 437 text that the system
// turns into names of its own (Windows), rather than bytes that name files
// as they are.
extern const bool kPathsInCodePage437;
// A name the system gave (of a folder, an account, an entry), as the words
// of a failure are written: the system's bytes (POSIX) or UTF-8 (Windows).
// Gives its length in `words`, 0 when it does not fit in `room`.
std::size_t WordsOf(const PathChar* name, std::size_t length, char* words, std::size_t room);
// The code page of the words' own encoding (UTF-8's on Windows, 0 on
// POSIX, whose words are the system's bytes), and whether a text file's
// lines end in CR LF where standard error is no console (Windows).
extern const unsigned kWordsPage;
extern const bool kLinesEndCrLf;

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

// The callers of the table, one for each call, as the code above the table
// makes them: call::open(path, access, file). A call that a signal cut
// short is made again here, and nowhere else.
template <auto kField, WhenInterrupted kInterrupted, typename Type>
struct Caller;

template <auto kField, WhenInterrupted kInterrupted, typename... Params>
struct Caller<kField, kInterrupted, int(Params...)> {
  static int Make(Params... params) {
    int error;
    do {
      error = (Calls().*kField)(params...);
    } while (kInterrupted == kAgain && IsInterrupted(error));
    return error;
  }
};

namespace call {
#define ZELTO_SYSTEM_CALL(field, name, interrupted, type) \
  inline constexpr auto& field = Caller<&Table::field, interrupted, type>::Make;
#include "platform/system_calls.def"
#undef ZELTO_SYSTEM_CALL
}  // namespace call

}  // namespace zelto::platform::system
