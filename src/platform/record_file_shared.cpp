// What a record file does alike on every system: the reads that copy a
// record, the buffered writes, the steps of a close, and the buffers written
// out when a run is abandoned, built on each system's own calls
// (ReadInPlace, WriteOut, Flush, Release, WriteSome).
#include <cstring>

#include "platform/fault.hpp"
#include "platform/record_file.hpp"

namespace zelto::platform {
namespace {

// The files with data in their write buffers, for AbandonAll. A run has at
// most two files open for writing at once; room for a few more costs nothing.
std::atomic<RecordFile*> gWriters[8] = {};

}  // namespace

void RecordFile::Register(RecordFile* file) {
  for (std::atomic<RecordFile*>& slot : gWriters)
    if (slot.load() == nullptr) {
      slot.store(file);
      return;
    }
}

void RecordFile::Unregister(RecordFile* file) {
  for (std::atomic<RecordFile*>& slot : gWriters)
    if (slot.load() == file) slot.store(nullptr);
}

void RecordFile::Detach() {
  Unregister(this);
  open_ = false;
  mapped_ = nullptr;
  end_ = begin_ = 0;
  held_.store(0);
}

void RecordFile::AbandonAll() {
  DropEveryAside();
  for (std::atomic<RecordFile*>& slot : gWriters) {
    RecordFile* file = slot.load();
    // A flush under way on a pipe is left alone: what of it has gone is not
    // known, and nothing may be written twice.
    // A bulletin written aside has just been removed.
    if (file == nullptr || !file->open_ || file->failed_ || file->aside_ != 0 || file->flushing_.load()) continue;
    std::size_t held = file->held_.exchange(0);
    const unsigned char* at = file->data();
    while (held > 0) {
      std::size_t put = WriteSome(file->fd_, at, held);
      if (put == 0) break;
      at += put;
      held -= put;
    }
  }
}

Outcome RecordFile::Close() {
  if (!open_) return NotOpen(Op::kClose);
  if (writing_ && !failed_)
    if (Outcome outcome = Flush()) {
      Forget();
      return outcome;
    }
  if (Outcome injected = fault::Next(Op::kClose)) {
    Forget();
    return injected;
  }
  // A standard stream is never closed: standard input is taken up again, with
  // what it had read ahead, by the next pass's Open.
  if (standard_) {
    keepStream_ = !writing_;
    Detach();
    return Outcome::Ok();
  }
  return Release();
}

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
