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

// The outcome of a file operation: number 0 is success. A buffered write that
// fails when the buffer is flushed at close still reports kWrite, so that the
// failure names the operation that lost the data.
struct [[nodiscard]] Outcome {
  int number = 0;
  Op op = Op::kOpen;

  explicit operator bool() const { return number != 0; }
  static Outcome Ok() { return {}; }
};

// Maps errno to an error number. `path` is the path of an open, create or
// delete: Linux reports ENOENT both for a missing file and for a missing
// directory on the way to it, and only the parent directory tells them apart.
int MapErrno(int error, const char* path = nullptr);

}  // namespace zelto::platform
