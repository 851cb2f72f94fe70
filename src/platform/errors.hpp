// Error numbers of a failed file operation, and the one mapping from the
// operating system's errno to them.
#pragma once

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

// The kind of file operation, as the second half of a failure location shows it.
enum class Op : unsigned char {
  kOpen = 1,
  kCreate = 2,
  kRead = 3,
  kWrite = 4,
  kEndOfFile = 5,
  kClose = 6,
  kDelete = 7,
};

// Why an operation failed, beyond its error number: the system's own errno,
// or one of these causes of the program's own (all negative).
inline constexpr int kCauseShortRead = -1;       // the file ends inside a record or before it
inline constexpr int kCauseShortWrite = -2;      // the disk took only part of a write
inline constexpr int kCauseStreamClosed = -3;    // a standard stream closed when the run started
inline constexpr int kCauseAlreadyOpen = -4;     // a handle opened twice
inline constexpr int kCauseProtected = -5;       // the file is the user file or zelto.cfg
inline constexpr int kCauseWorkFileName = -6;    // a bulletin path that names a work file

// The outcome of a file operation: number 0 is success. A buffered write that
// fails when the buffer is flushed at close still reports kWrite, so that the
// failure names the operation that lost the data.
struct [[nodiscard]] Outcome {
  int number = 0;
  Op op = Op::kOpen;
  int cause = 0;  // errno or a kCause; 0 on success

  explicit operator bool() const { return number != 0; }
  static Outcome Ok() { return {}; }
};

// Maps errno to an error number. `path` is the path of an open, create or
// delete: Linux reports ENOENT both for a missing file and for a missing
// directory on the way to it, and only the parent directory tells them apart.
int MapErrno(int error, const char* path = nullptr);

// The failure of operation `op` on `error` (an errno), with its number mapped.
inline Outcome SystemFailure(int error, Op op, const char* path = nullptr) {
  return {MapErrno(error, path), op, error};
}

// The system's own description of an errno, as a sysop would look it up.
const char* SystemDescription(int error);

}  // namespace zelto::platform
