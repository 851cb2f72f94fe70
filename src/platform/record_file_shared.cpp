// What a record file does alike on every system: the reads that copy a
// record, and the buffered writes, built on each system's own reads and
// writes (ReadInPlace, WriteOut, Flush).
#include <cstring>

#include "platform/fault.hpp"
#include "platform/record_file.hpp"

namespace zelto::platform {

Outcome RecordFile::Read(void* record) {
  const unsigned char* at = nullptr;
  if (Outcome outcome = ReadInPlace(at)) return outcome;
  std::memcpy(record, at, recordLength_);
  return Outcome::Ok();
}

Outcome RecordFile::WriteHeld() {
  flushing_.store(true);
  // A failed buffer is dropped: nothing of it is written twice.
  Outcome outcome = WriteOut(data(), held_.load());
  held_.store(0);
  flushing_.store(false);
  return outcome;
}

Outcome RecordFile::WritePiece(const void* bytes, std::size_t length) {
  if (!open_ || !writing_) return NotOpen(Op::kWrite);
  if (Outcome injected = fault::Next(Op::kWrite)) {
    // What was written before the failing write is on disk, as unbuffered.
    (void)Flush();
    failed_ = true;
    return injected;
  }
  const auto* from = static_cast<const unsigned char*>(bytes);
  if (writeThrough_) return WriteOut(from, length);
  std::size_t held = held_.load(std::memory_order_relaxed);
  if (length > capacity() - held) {
    if (Outcome outcome = Flush()) return outcome;
    held = 0;
  }
  if (length > capacity()) return WriteOut(from, length);
  std::memcpy(data() + held, from, length);
  held_.store(held + length, std::memory_order_release);
  return Outcome::Ok();
}

Outcome RecordFile::Write(const void* record) { return WritePiece(record, recordLength_); }

}  // namespace zelto::platform
