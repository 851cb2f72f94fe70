// Error numbers of a failed file operation, and the outcome that carries
// them. Each system's layer maps its own error codes to these numbers in one
// table of its own.
#pragma once

#include "platform/system.hpp"

namespace zelto::platform {

// The numbers a sysop sees in "Runtime error NNN"; they are also the exit status.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kNoHandle = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kShortRead = 100;
inline constexpr int kShortWrite = 101;
inline constexpr int kNotOpen = 103;
inline constexpr int kWriteProtected = 150;
inline constexpr int kNotReady = 152;
inline constexpr int kGeneralFailure = 162;
// The folder's lock held by another run for as long as a run waits for it,
// as DOS numbers a lock violation.
inline constexpr int kLockViolation = 33;
// A size, position or time that the system cannot hand to the program
// (EOVERFLOW): a 32-bit build without large-file support meeting a user file
// over 2 GiB or one dated after 2038.
inline constexpr int kOverflow = 215;

// The kind of file operation, as the second half of a failure location shows it.
// As wide as an int: an Outcome is then made of whole words, which each record
// operation hands back in registers, not pieced together in memory and read
// back, which costs the user file's passes more than the operation itself.
enum class Op : int {
  kNone = 0,  // of a success
  kOpen = 1,
  kCreate = 2,
  kRead = 3,
  kWrite = 4,
  kEndOfFile = 5,
  kClose = 6,
  kDelete = 7,
  kSyncFolder = 8,  // a folder's entries put on disk
};

// Why an operation failed, beyond its error number: the system said so
// (kSystem, its own code in the outcome's `error`), or the program found
// it itself.
enum class Cause : signed char {
  kNone = 0,       // of a success, or of nothing forbidden
  kSystem,         // the system's error code is the outcome's `error`
  kEndedEarly,     // the file ends inside a record or before it
  kTookPart,       // the disk took only part of a write
  kStreamClosed,   // a standard stream closed when the run started
  kAlreadyOpen,    // a handle opened twice
  kLeftAlone,      // the file is the user file or zelto.cfg, which the run only reads
  kWorkFileName,   // a bulletin path that names a work file
  kNotGiven,       // a descriptor's name, of one the run was not given
  kLocked,         // the folder's lock held by another run all the while
  kLockedNow,      // the folder's lock held by another run when --check asked for it
  kChangedName,    // a bulletin's name led to another file when it was written in place
  kFolderEntries,  // the system's error (`error`) came putting the folder's entries on disk
  kCopyInto,       // the system's error (`error`) came copying the bulletin into its file
  kTerminalInput,  // the user file is standard input, and that is the terminal
};

// The outcome of a file operation: number 0 is success. A buffered write that
// fails when the buffer is flushed at close still reports kWrite, so that the
// failure names the operation that lost the data.
struct [[nodiscard]] Outcome {
  int number = 0;
  Op op = Op::kNone;
  Cause cause = Cause::kNone;
  // The system's own code (errno, or GetLastError() on Windows) when the
  // system said so; 0 otherwise.
  int error = 0;

  explicit operator bool() const { return number != 0; }
  static Outcome Ok() { return {}; }
};

// The failure of operation `op` on the system's error code `error`, with
// its number mapped by the system's table. `path` is the path of an open,
// create or delete, for a system whose code alone does not tell a missing
// file from a missing folder on the way to it.
Outcome SystemFailure(int error, Op op, const system::PathChar* path = nullptr);

// The system's own description of its error code, as a sysop would look it
// up (strerror, or FormatMessage on Windows).
const char* SystemDescription(int error);

}  // namespace zelto::platform
