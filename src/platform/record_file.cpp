#include "platform/record_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault.hpp"
#include "platform/process.hpp"

namespace zelto::platform {
namespace {

// The files with data in their write buffers, for FlushAll. A run has at
// most two files open for writing at once; room for a few more costs nothing.
RecordFile* gWriters[8] = {};

void Register(RecordFile* file) {
  for (RecordFile*& slot : gWriters)
    if (slot == nullptr) {
      slot = file;
      return;
    }
}

void Unregister(RecordFile* file) {
  for (RecordFile*& slot : gWriters)
    if (slot == file) slot = nullptr;
}

// Non-blocking at open, so that a FIFO with nobody on its other end refuses
// at once (no reader) instead of hanging the nightly run.
int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

RecordFile::~RecordFile() {
  if (open_ && !standard_) ::close(fd_);
  Unregister(this);
}

Outcome RecordFile::Attach(const char* path, std::size_t recordLength, bool writing) {
  Op op = writing ? Op::kCreate : Op::kOpen;
  if (open_) return {kAccessDenied, op, kCauseAlreadyOpen};  // a handle is opened once at a time
  if (Outcome injected = fault::Next(op)) return injected;
  recordLength_ = recordLength;
  writing_ = writing;
  failed_ = false;
  standard_ = path[0] == '\0';
  if (standard_) {
    int fd = writing ? 1 : 0;
    if (!process::StandardStreamOpen(fd)) return {kNotOpen, op, kCauseStreamClosed};
    fd_ = fd;
    open_ = true;
    if (!writing && keepStream_) return Outcome::Ok();  // go on with the stream and its read-ahead
    begin_ = end_ = 0;
    off_t here = writing ? -1 : ::lseek(fd, 0, SEEK_CUR);
    position_ = here > 0 ? static_cast<std::uint64_t>(here) : 0;
  } else {
    int fd = OpenRetrying(path, writing ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDWR);
    if (fd < 0) return SystemFailure(errno, op, path);
    fd_ = fd;
    open_ = true;
    begin_ = end_ = 0;
    position_ = 0;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    Forget();
    return SystemFailure(error, op);
  }
  streaming_ = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  if (!standard_) {
    if (!writing && S_ISFIFO(info.st_mode)) {
      // Holding a FIFO for reading and writing would make the run its own
      // writer, waiting for itself for ever; read it as a reader only, so
      // that it ends when its writers are done.
      int reader = OpenRetrying(path, O_RDONLY);
      int error = errno;
      ::close(fd_);
      fd_ = reader;
      if (reader < 0) {
        open_ = false;
        return SystemFailure(error, op, path);
      }
    }
    int mode = ::fcntl(fd_, F_GETFL);
    if (mode >= 0) ::fcntl(fd_, F_SETFL, mode & ~O_NONBLOCK);
  }
  size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (writing) Register(this);
  return Outcome::Ok();
}

Outcome RecordFile::Create(const char* path, std::size_t recordLength) {
  return Attach(path, recordLength, true);
}

Outcome RecordFile::Open(const char* path, std::size_t recordLength) {
  return Attach(path, recordLength, false);
}

Outcome RecordFile::Fill(std::size_t wanted) {
  if (begin_ > 0) {
    std::memmove(data(), data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted) {
    ssize_t got = ::read(fd_, data() + end_, capacity() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SystemFailure(errno, Op::kRead);
    if (got == 0) break;
    end_ += static_cast<std::size_t>(got);
  }
  if (end_ < wanted) return {kShortRead, Op::kRead, kCauseShortRead};
  return Outcome::Ok();
}

Outcome RecordFile::ReadInPlace(const unsigned char*& record) {
  if (!open_ || writing_) return {kNotOpen, Op::kRead, EBADF};
  if (Outcome injected = fault::Next(Op::kRead)) return injected;
  if (end_ - begin_ < recordLength_)
    if (Outcome outcome = Fill(recordLength_)) return outcome;
  record = data() + begin_;
  begin_ += recordLength_;
  position_ += recordLength_;
  return Outcome::Ok();
}

Outcome RecordFile::Read(void* record) {
  const unsigned char* at = nullptr;
  if (Outcome outcome = ReadInPlace(at)) return outcome;
  std::memcpy(record, at, recordLength_);
  return Outcome::Ok();
}

Outcome RecordFile::Flush() {
  std::size_t done = 0;
  while (done < end_) {
    ssize_t put = ::write(fd_, data() + done, end_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A failed buffer is dropped: nothing of it is written twice.
      Outcome failure = put < 0 ? SystemFailure(errno, Op::kWrite) : Outcome{kShortWrite, Op::kWrite, kCauseShortWrite};
      failed_ = true;
      end_ = 0;
      return failure;
    }
    done += static_cast<std::size_t>(put);
  }
  end_ = 0;
  return Outcome::Ok();
}

Outcome RecordFile::WritePiece(const void* bytes, std::size_t length) {
  if (!open_ || !writing_) return {kNotOpen, Op::kWrite, EBADF};
  if (Outcome injected = fault::Next(Op::kWrite)) {
    // What was written before the failing write is on disk, as unbuffered.
    (void)Flush();
    failed_ = true;
    return injected;
  }
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    if (end_ == capacity())
      if (Outcome outcome = Flush()) return outcome;
    std::size_t room = capacity() - end_;
    std::size_t part = length < room ? length : room;
    std::memcpy(data() + end_, from, part);
    end_ += part;
    from += part;
    length -= part;
  }
  return Outcome::Ok();
}

Outcome RecordFile::Write(const void* record) { return WritePiece(record, recordLength_); }

Outcome RecordFile::AtEnd(bool& atEnd) {
  if (!open_ || writing_) return {kNotOpen, Op::kEndOfFile, EBADF};
  if (Outcome injected = fault::Next(Op::kEndOfFile)) return injected;
  if (streaming_) {
    // A pipe has no size to compare with: it is at its end when nothing
    // more can be read from it, its writers gone.
    if (end_ > begin_) {
      atEnd = false;
      return Outcome::Ok();
    }
    Outcome outcome = Fill(1);
    if (outcome && outcome.number != kShortRead) return {outcome.number, Op::kEndOfFile, outcome.cause};
    atEnd = static_cast<bool>(outcome);
    return Outcome::Ok();
  }
  if (position_ >= size_) {
    // Only a file that grew since the last look can have more; ask again.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return SystemFailure(errno, Op::kEndOfFile);
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  }
  atEnd = position_ >= size_;
  return Outcome::Ok();
}

Outcome RecordFile::Close() {
  if (!open_) return {kNotOpen, Op::kClose, EBADF};
  if (writing_ && !failed_)
    if (Outcome outcome = Flush()) {
      Forget();
      return outcome;
    }
  if (Outcome injected = fault::Next(Op::kClose)) {
    Forget();
    return injected;
  }
  if (standard_) {
    keepStream_ = !writing_;
    Unregister(this);
    open_ = false;
    return Outcome::Ok();
  }
  int fd = fd_;
  Detach();
  // Linux has closed the descriptor even when close reports an error, so
  // it is never retried; the error itself still fails the run.
  if (::close(fd) != 0 && errno != EINTR) return SystemFailure(errno, Op::kClose);
  return Outcome::Ok();
}

void RecordFile::Forget() {
  if (open_ && !standard_) ::close(fd_);
  Detach();
}

void RecordFile::Detach() {
  Unregister(this);
  open_ = false;
  end_ = begin_ = 0;
}

void RecordFile::FlushAll() {
  for (RecordFile* file : gWriters)
    if (file != nullptr && file->open_ && !file->failed_) (void)file->Flush();
}

Outcome DeleteFile(const char* path) {
  if (Outcome injected = fault::Next(Op::kDelete)) return injected;
  if (::unlink(path) != 0) return SystemFailure(errno, Op::kDelete, path);
  return Outcome::Ok();
}

}  // namespace zelto::platform
