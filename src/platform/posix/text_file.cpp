/*
 * Hands out a file one byte at a time from a buffer. Open starts with it empty, Next refills it
 * when it is used up, and Close or the destructor gives the descriptor back. An fd_ below zero
 * means that no file is open.
 */
#include "platform/text_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/descriptors.hpp"
#include "platform/fault.hpp"
#include "platform/posix/guard.hpp"

namespace zelto::platform {

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

Outcome TextFile::Open(const char* path) {
  if (fd_ >= 0) return {kAccessDenied, Op::kOpen, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kOpen)) return injected;
  int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return SystemFailure(errno, Op::kOpen, path);
  fd_ = fd;
  begin_ = end_ = 0;
  ended_ = false;
  return Outcome::Ok();
}

void TextFile::Protect() const {
  if (fd_ >= 0) guard::Protect(fd_);
}

// At the end of the file byte is -1 and the outcome is still Ok; ended_ then keeps later calls
// from reading again.
Outcome TextFile::Next(int& byte) {
  if (fd_ < 0) return {kNotOpen, Op::kRead, EBADF};
  if (begin_ == end_ && !ended_) {
    if (Outcome injected = fault::Next(Op::kRead)) return injected;
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return SystemFailure(errno, Op::kRead);
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    ended_ = got == 0;
  }
  byte = begin_ < end_ ? buffer_[begin_++] : -1;
  return Outcome::Ok();
}

Outcome TextFile::Close() {
  if (fd_ < 0) return {kNotOpen, Op::kClose, EBADF};
  int fd = fd_;
  // Cleared before the close is tried, so that after a failure the destructor cannot close the
  // same number again.
  fd_ = -1;
  if (Outcome injected = fault::Next(Op::kClose)) {
    ::close(fd);
    return injected;
  }
  if (::close(fd) != 0 && errno != EINTR) return SystemFailure(errno, Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
