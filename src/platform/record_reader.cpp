#include "platform/record_reader.hpp"

#include <cstring>

#include "platform/left_alone.hpp"
#include "platform/process.hpp"

namespace zelto::platform {

RecordReader::~RecordReader() { CloseQuietly(); }

void RecordReader::CloseQuietly() {
  if (open_ && !standardInput_) (void)system::call::close(file_);
  open_ = false;
  begin_ = end_ = 0;
}

Outcome RecordReader::Open(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kOpen, Cause::kAlreadyOpen};
  recordLength_ = recordLength;
  path_ = path;
  standardInput_ = path[0] == '\0';
  if (standardInput_) {
    if (!process::StandardStreamOpen(0)) return {kNotOpen, Op::kOpen, Cause::kStreamClosed};
    file_ = system::StandardStream(0);
    if (goOnWithStandardInput_) {  // with the stream's read-ahead and position
      open_ = true;
      // An end found by an earlier pass is looked for again: the file may
      // have grown since.
      endFound_ = false;
      return Outcome::Ok();
    }
  } else {
    system::Path native;
    if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kOpen);
    if (int error = system::call::open(native.text, system::Access::kRecords, file_, facts_))
      return SystemFailure(error, Op::kOpen, native.text);
  }
  open_ = true;
  begin_ = end_ = 0;
  endFound_ = false;
  position_ = 0;
  if (standardInput_) {
    if (int error = system::call::facts(file_, facts_)) {
      CloseQuietly();
      return SystemFailure(error, Op::kOpen);
    }
  }
  stream_ = facts_.kind == system::Kind::kStream;
  // Standard input may have been read in part before the run; its records
  // are counted from where it stands.
  if (standardInput_ && facts_.kind == system::Kind::kRegular)
    if (system::call::position(file_, position_) != 0) position_ = 0;
  return Outcome::Ok();
}

void RecordReader::LeaveAlone() const {
  if (open_) left_alone::Add(facts_, standardInput_ ? nullptr : path_);
}

Outcome RecordReader::Fill(std::size_t wanted) {
  if (begin_ > 0) {
    std::memmove(data(), data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted) {
    std::size_t got = 0;
    // In whole records, so that a piece taken whole leaves nothing to move.
    const std::size_t asked = capacity() - capacity() % recordLength_ - end_;
    if (int error = system::call::read(file_, data() + end_, asked, got)) return SystemFailure(error, Op::kRead);
    endFound_ = got < asked;
    if (got == 0) break;
    end_ += got;
  }
  if (end_ < wanted) return {kShortRead, Op::kRead, Cause::kEndedEarly};
  return Outcome::Ok();
}

Outcome RecordReader::ReadInBufferOtherwise(const unsigned char*& record) {
  if (!open_) return {kNotOpen, Op::kRead, Cause::kSystem, system::kBadHandle};
  if (end_ - begin_ < recordLength_)
    if (Outcome outcome = Fill(recordLength_)) return outcome;
  record = data() + begin_;
  begin_ += recordLength_;
  position_ += recordLength_;
  return Outcome::Ok();
}

Outcome RecordReader::Read(void* record) {
  const unsigned char* at = nullptr;
  if (Outcome outcome = ReadInBuffer(at)) return outcome;
  std::memcpy(record, at, recordLength_);
  return Outcome::Ok();
}

Outcome RecordReader::AtEndOtherwise(bool& atEnd) {
  if (!open_) return {kNotOpen, Op::kEndOfFile, Cause::kSystem, system::kBadHandle};
  if (stream_) {
    if (end_ > begin_) {
      atEnd = false;
      return Outcome::Ok();
    }
    Outcome outcome = Fill(1);
    if (outcome && outcome.number != kShortRead) return {outcome.number, Op::kEndOfFile, outcome.cause, outcome.error};
    atEnd = static_cast<bool>(outcome);
    return Outcome::Ok();
  }
  if (position_ >= facts_.size) {
    // Where the last read found the end of the file and all it read is
    // taken, the file is at its end. Otherwise only a file that grew since
    // the last look can have more; ask again.
    if (endFound_ && begin_ == end_) {
      atEnd = true;
      return Outcome::Ok();
    }
    if (int error = system::call::facts(file_, facts_)) return SystemFailure(error, Op::kEndOfFile);
  }
  atEnd = position_ >= facts_.size;
  return Outcome::Ok();
}

Outcome RecordReader::Close() {
  if (!open_) return {kNotOpen, Op::kClose, Cause::kSystem, system::kBadHandle};
  if (standardInput_) {
    goOnWithStandardInput_ = true;
    open_ = false;
    return Outcome::Ok();
  }
  open_ = false;
  begin_ = end_ = 0;
  if (int error = system::call::close(file_)) return SystemFailure(error, Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
