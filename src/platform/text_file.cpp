/*
 * Serves bytes out of one buffer and asks the system for more only when the buffer is used up.
 * Open must succeed before Next or Close can work, and Protect does nothing without it. After
 * Close the same object can open another file.
 */
#include "platform/text_file.hpp"

#include "platform/fault.hpp"
#include "platform/protected_files.hpp"

namespace zelto::platform {

TextFile::~TextFile() {
  if (open_) (void)system::Calls().close(file_);
}

Outcome TextFile::Open(const char* path) {
  if (open_) return {kAccessDenied, Op::kOpen, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kOpen)) return injected;
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kOpen);
  if (int error = system::Retry(system::Calls().open, native.text, system::Access::kRead, file_))
    return SystemFailure(error, Op::kOpen, native.text);
  open_ = true;
  // Only the pointer is kept, so the caller's text must stay valid until the last Protect.
  path_ = path;
  begin_ = end_ = 0;
  ended_ = false;
  // What the file is, for Protect.
  if (int error = system::Calls().facts(file_, facts_)) {
    open_ = false;
    (void)system::Calls().close(file_);
    return SystemFailure(error, Op::kOpen);
  }
  return Outcome::Ok();
}

void TextFile::Protect() const {
  if (open_) protected_files::Protect(facts_, path_);
}

Outcome TextFile::Next(int& byte) {
  if (!open_) return {kNotOpen, Op::kRead, system::kBadHandle};
  if (begin_ == end_ && !ended_) {
    if (Outcome injected = fault::Next(Op::kRead)) return injected;
    std::size_t got = 0;
    if (int error = system::Retry(system::Calls().read, file_, buffer_.data(), buffer_.size(), got))
      return SystemFailure(error, Op::kRead);
    begin_ = 0;
    end_ = got;
    // Only a read of 0 bytes is the end: a 10-byte file gives 10, then 0, and later calls answer
    // -1 without reading again.
    ended_ = got == 0;
  }
  byte = begin_ < end_ ? buffer_[begin_++] : -1;
  return Outcome::Ok();
}

Outcome TextFile::Close() {
  if (!open_) return {kNotOpen, Op::kClose, system::kBadHandle};
  // Cleared before the handle is closed, so that the destructor does not close it again, even when
  // closing fails.
  open_ = false;
  if (Outcome injected = fault::Next(Op::kClose)) {
    (void)system::Calls().close(file_);
    return injected;
  }
  if (int error = system::Calls().close(file_)) return SystemFailure(error, Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
