#include "platform/text_file.hpp"

#include "platform/left_alone.hpp"

namespace zelto::platform {

TextFile::~TextFile() {
  if (open_) (void)system::call::close(file_);
}

Outcome TextFile::Open(const char* path) {
  if (open_) return {kAccessDenied, Op::kOpen, Cause::kAlreadyOpen};
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kOpen);
  // What the file is, for LeaveAlone, as it was opened.
  if (int error = system::call::open(native.text, system::Access::kRead, file_, facts_))
    return SystemFailure(error, Op::kOpen, native.text);
  open_ = true;
  path_ = path;
  begin_ = end_ = 0;
  ended_ = false;
  return Outcome::Ok();
}

void TextFile::LeaveAlone() const {
  if (open_) left_alone::Add(facts_, path_);
}

Outcome TextFile::Next(int& byte) {
  if (!open_) return {kNotOpen, Op::kRead, Cause::kSystem, system::kBadHandle};
  if (begin_ == end_ && !ended_) {
    std::size_t got = 0;
    if (int error = system::call::read(file_, buffer_.data(), buffer_.size(), got))
      return SystemFailure(error, Op::kRead);
    begin_ = 0;
    end_ = got;
    ended_ = got == 0;
  }
  byte = begin_ < end_ ? buffer_[begin_++] : -1;
  return Outcome::Ok();
}

Outcome TextFile::Close() {
  if (!open_) return {kNotOpen, Op::kClose, Cause::kSystem, system::kBadHandle};
  open_ = false;
  if (int error = system::call::close(file_)) return SystemFailure(error, Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
