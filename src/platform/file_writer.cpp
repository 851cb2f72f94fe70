#include "platform/file_writer.hpp"

#include <cstring>

#include "platform/asides.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/run_state.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform {
namespace {

// The files with data in their buffers, for AbandonAll. A run has at most
// two files open for writing at once; room for a few more costs nothing.
struct Writers {
  std::atomic<FileWriter*> list[8] = {};
};
PerRun<Writers> gWriters;

void Enter(FileWriter* file) {
  for (std::atomic<FileWriter*>& entry : gWriters->list)
    if (entry.load() == nullptr) {
      entry.store(file);
      return;
    }
}

void Leave(FileWriter* file) {
  for (std::atomic<FileWriter*>& entry : gWriters->list)
    if (entry.load() == file) entry.store(nullptr);
}

}  // namespace

FileWriter::~FileWriter() { CloseQuietly(); }

void FileWriter::ForgetHandle() {
  Leave(this);
  open_ = false;
  buffered_.store(0);
}

void FileWriter::CloseQuietly() {
  if (open_ && !standardOutput_) (void)system::call::close(file_);
  ForgetHandle();
}

Outcome FileWriter::Opened(system::Handle file, bool standardOutput, system::Facts* facts) {
  file_ = file;
  open_ = true;
  standardOutput_ = standardOutput;
  failed_ = false;
  buffered_.store(0);
  system::Facts own;
  system::Facts& found = facts != nullptr ? *facts : own;
  if (int error = system::call::facts(file_, found)) {
    CloseQuietly();
    return SystemFailure(error, Op::kCreate);
  }
  regular_ = found.kind == system::Kind::kRegular;
  Enter(this);
  return Outcome::Ok();
}

Outcome FileWriter::WriteOut(const void* bytes, std::size_t length) {
  const WholeWrite written = WriteAll(file_, bytes, length);
  if (!written) return Outcome::Ok();
  failed_ = true;
  if (written.full) return {kShortWrite, Op::kWrite, Cause::kTookPart};
  return SystemFailure(written.error, Op::kWrite);
}

Outcome FileWriter::WriteBuffered() {
  flushing_.store(true);
  // A failed buffer is dropped: nothing of it is written twice.
  Outcome outcome = WriteOut(buffer_.data(), buffered_.load());
  buffered_.store(0);
  flushing_.store(false);
  return outcome;
}

Outcome FileWriter::Flush() {
  if (buffered_.load() == 0) return Outcome::Ok();
  // A disk file takes a buffer at once, so the ending signals wait for it;
  // a pipe may take its time, and a break must still end the run.
  if (regular_) {
    SignalsDeferred deferred;
    return WriteBuffered();
  }
  return WriteBuffered();
}

Outcome FileWriter::WriteOutBuffer() { return failed_ ? Outcome::Ok() : Flush(); }

Outcome FileWriter::PutOtherwise(const void* bytes, std::size_t length) {
  if (!open_) return {kNotOpen, Op::kWrite, Cause::kSystem, system::kBadHandle};
  if (writeThrough_) return WriteOut(bytes, length);
  std::size_t buffered = buffered_.load(std::memory_order_relaxed);
  if (length > buffer_.size() - buffered) {
    if (Outcome outcome = Flush()) return outcome;
    buffered = 0;
  }
  if (length > buffer_.size()) return WriteOut(bytes, length);
  std::memcpy(buffer_.data() + buffered, bytes, length);
  buffered_.store(buffered + length, std::memory_order_release);
  return Outcome::Ok();
}

void FileWriter::AbandonAll() {
  for (int number = 1; number <= asides::kCount; ++number) asides::Remove(number);
  Writers* writers = gWriters.IfUsed();
  if (writers == nullptr) return;  // no file written yet
  for (std::atomic<FileWriter*>& entry : writers->list) {
    FileWriter* file = entry.load();
    // A flush under way on a pipe is left alone: what of it has gone is not
    // known, and nothing may be written twice. A bulletin written aside has
    // just been removed.
    if (file == nullptr || !file->open_ || file->failed_ || file->aside_ || file->flushing_.load()) continue;
    const std::size_t buffered = file->buffered_.exchange(0);
    (void)WriteAll(file->file_, file->buffer_.data(), buffered);
  }
}

}  // namespace zelto::platform
