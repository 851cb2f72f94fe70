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

Outcome Failure(int number, Op op) { return {number, op}; }

}  // namespace

RecordFile::~RecordFile() {
  if (fd_ >= 0 && !standard_) ::close(fd_);
  Unregister(this);
}

Outcome RecordFile::Attach(const char* path, std::size_t recordLength, bool writing) {
  Op op = writing ? Op::kCreate : Op::kOpen;
  if (fd_ >= 0) return Failure(kAccessDenied, op);  // a handle is opened once at a time
  if (int injected = fault::Next(op)) return Failure(injected, op);
  recordLength_ = recordLength;
  writing_ = writing;
  failed_ = false;
  standard_ = path[0] == '\0';
  if (standard_) {
    int fd = writing ? 1 : 0;
    if (!process::StandardStreamOpen(fd)) return Failure(kNotOpen, op);
    if (!writing && keepStream_) {
      fd_ = fd;  // go on with the stream and its read-ahead
      return Outcome::Ok();
    }
    fd_ = fd;
    begin_ = end_ = 0;
    off_t here = writing ? -1 : ::lseek(fd, 0, SEEK_CUR);
    position_ = here > 0 ? static_cast<std::uint64_t>(here) : 0;
  } else {
    // Non-blocking at open, so that a FIFO with nobody on its other end
    // refuses at once (no reader) or reads as empty (no writer) instead of
    // hanging the nightly run.
    int flags = writing ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDWR;
    int fd;
    do {
      fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure(MapErrno(errno, path), op);
    fd_ = fd;
    begin_ = end_ = 0;
    position_ = 0;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    int number = MapErrno(errno);
    Forget();
    return Failure(number, op);
  }
  nonBlocking_ = !standard_ && S_ISFIFO(info.st_mode);
  if (!standard_ && !nonBlocking_) {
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
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted) {
    ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && nonBlocking_ && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0) return Failure(MapErrno(errno), Op::kRead);
    if (got == 0) break;
    end_ += static_cast<std::size_t>(got);
  }
  if (end_ < wanted) return Failure(kShortRead, Op::kRead);
  return Outcome::Ok();
}

Outcome RecordFile::ReadInPlace(const unsigned char*& record) {
  if (fd_ < 0 || writing_) return Failure(kNotOpen, Op::kRead);
  if (int injected = fault::Next(Op::kRead)) return Failure(injected, Op::kRead);
  if (end_ - begin_ < recordLength_)
    if (Outcome outcome = Fill(recordLength_)) return outcome;
  record = buffer_.data() + begin_;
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
    ssize_t put = ::write(fd_, buffer_.data() + done, end_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A failed buffer is dropped: nothing of it is written twice.
      int number = put < 0 ? MapErrno(errno) : kShortWrite;
      failed_ = true;
      end_ = 0;
      return Failure(number, Op::kWrite);
    }
    done += static_cast<std::size_t>(put);
  }
  end_ = 0;
  return Outcome::Ok();
}

Outcome RecordFile::WritePiece(const void* bytes, std::size_t length) {
  if (fd_ < 0 || !writing_) return Failure(kNotOpen, Op::kWrite);
  if (int injected = fault::Next(Op::kWrite)) {
    // What was written before the failing write is on disk, as unbuffered.
    (void)Flush();
    failed_ = true;
    return Failure(injected, Op::kWrite);
  }
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    if (end_ == buffer_.size())
      if (Outcome outcome = Flush()) return outcome;
    std::size_t room = buffer_.size() - end_;
    std::size_t part = length < room ? length : room;
    std::memcpy(buffer_.data() + end_, from, part);
    end_ += part;
    from += part;
    length -= part;
  }
  return Outcome::Ok();
}

Outcome RecordFile::Write(const void* record) { return WritePiece(record, recordLength_); }

Outcome RecordFile::AtEnd(bool& atEnd) {
  if (fd_ < 0 || writing_) return Failure(kNotOpen, Op::kEndOfFile);
  if (int injected = fault::Next(Op::kEndOfFile)) return Failure(injected, Op::kEndOfFile);
  if (position_ >= size_) {
    // Only a file that grew since the last look can have more; ask again.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return Failure(MapErrno(errno), Op::kEndOfFile);
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  }
  atEnd = position_ >= size_;
  return Outcome::Ok();
}

Outcome RecordFile::Close() {
  if (fd_ < 0) return Failure(kNotOpen, Op::kClose);
  if (writing_ && !failed_)
    if (Outcome outcome = Flush()) {
      Forget();
      return outcome;
    }
  if (int injected = fault::Next(Op::kClose)) {
    Forget();
    return Failure(injected, Op::kClose);
  }
  if (standard_) {
    keepStream_ = !writing_;
    Unregister(this);
    fd_ = -1;
    return Outcome::Ok();
  }
  int fd = fd_;
  Detach();
  // Linux has closed the descriptor even when close reports an error, so
  // it is never retried; the error itself still fails the run.
  if (::close(fd) != 0 && errno != EINTR) return Failure(MapErrno(errno), Op::kClose);
  return Outcome::Ok();
}

void RecordFile::Forget() {
  if (fd_ >= 0 && !standard_) ::close(fd_);
  Detach();
}

void RecordFile::Detach() {
  Unregister(this);
  fd_ = -1;
  end_ = begin_ = 0;
}

void RecordFile::FlushAll() {
  for (RecordFile* file : gWriters)
    if (file != nullptr && file->fd_ >= 0 && !file->failed_) (void)file->Flush();
}

Outcome DeleteFile(const char* path) {
  if (int injected = fault::Next(Op::kDelete)) return Failure(injected, Op::kDelete);
  if (::unlink(path) != 0) return Failure(MapErrno(errno, path), Op::kDelete);
  return Outcome::Ok();
}

}  // namespace zelto::platform
