/*
 * Gives out a file's bytes one at a time from a buffer that Next refills with ReadFile once it is
 * used up. Next and Close work only between a successful Open and the Close that follows it.
 * Before their system calls, Open, Next and Close ask fault::Next and return any failure it gives.
 */
#include "platform/text_file.hpp"

#include "platform/fault.hpp"
#include "platform/windows/guard.hpp"
#include "platform/windows/handles.hpp"

namespace zelto::platform {

TextFile::~TextFile() {
  if (fd_ != -1) ::CloseHandle(Handle(fd_));
}

Outcome TextFile::Open(const char* path) {
  if (fd_ != -1) return {kAccessDenied, Op::kOpen, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kOpen)) return injected;
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return SystemFailure(ERROR_FILENAME_EXCED_RANGE, Op::kOpen);
  HANDLE file = OpenWide(wide, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(LastError(), Op::kOpen);
  fd_ = Slot(file);
  begin_ = end_ = 0;
  ended_ = false;
  return Outcome::Ok();
}

void TextFile::Protect() const {
  if (fd_ != -1) guard::Protect(Handle(fd_));
}

Outcome TextFile::Next(int& byte) {
  if (fd_ == -1) return {kNotOpen, Op::kRead, ERROR_INVALID_HANDLE};
  if (begin_ == end_ && !ended_) {
    if (Outcome injected = fault::Next(Op::kRead)) return injected;
    DWORD got = 0;
    if (!::ReadFile(Handle(fd_), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr))
      return SystemFailure(LastError(), Op::kRead);
    begin_ = 0;
    end_ = got;
    // A read of no bytes is the end; later calls then give -1, with an Ok outcome, and do not read
    // again.
    ended_ = got == 0;
  }
  byte = begin_ < end_ ? buffer_[begin_++] : -1;
  return Outcome::Ok();
}

Outcome TextFile::Close() {
  if (fd_ == -1) return {kNotOpen, Op::kClose, ERROR_INVALID_HANDLE};
  HANDLE file = Handle(fd_);
  // Cleared before the close, so that the destructor never closes the handle a second time, even
  // when this close fails.
  fd_ = -1;
  if (Outcome injected = fault::Next(Op::kClose)) {
    ::CloseHandle(file);
    return injected;
  }
  if (!::CloseHandle(file)) return SystemFailure(LastError(), Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
