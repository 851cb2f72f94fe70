#include "platform/record_writer.hpp"

#include <cstring>

#include "platform/asides.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/process.hpp"
#include "platform/protected_files.hpp"
#include "platform/run_state.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform {
namespace {

// The files with data in their buffers, for AbandonAll. A run has at most
// two files open for writing at once; room for a few more costs nothing.
struct Writers {
  std::atomic<RecordWriter*> list[8] = {};
};
PerRun<Writers> gWriters;

void Enter(RecordWriter* file) {
  for (std::atomic<RecordWriter*>& entry : gWriters->list)
    if (entry.load() == nullptr) {
      entry.store(file);
      return;
    }
}

void Leave(RecordWriter* file) {
  for (std::atomic<RecordWriter*>& entry : gWriters->list)
    if (entry.load() == file) entry.store(nullptr);
}

}  // namespace

RecordWriter::~RecordWriter() { Discard(); }

void RecordWriter::ForgetHandle() {
  Leave(this);
  open_ = false;
  buffered_.store(0);
}

void RecordWriter::Discard() {
  if (open_ && !standardOutput_) (void)system::call::close(file_);
  if (aside_ != 0) asides::Remove(aside_);
  aside_ = 0;
  ForgetHandle();
}

Outcome RecordWriter::Opened(system::Handle file, bool standardOutput, system::Facts* facts) {
  file_ = file;
  open_ = true;
  standardOutput_ = standardOutput;
  failed_ = false;
  buffered_.store(0);
  system::Facts own;
  system::Facts& found = facts != nullptr ? *facts : own;
  if (int error = system::call::facts(file_, found)) {
    Discard();
    return SystemFailure(error, Op::kCreate);
  }
  regular_ = found.kind == system::Kind::kRegular;
  Enter(this);
  return Outcome::Ok();
}

Outcome RecordWriter::Create(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kCreate, kCauseAlreadyOpen};
  recordLength_ = recordLength;
  return Fresh(path);
}

Outcome RecordWriter::Fresh(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  if (int cause = protected_files::ForbiddenName(native.text)) return {kAccessDenied, Op::kCreate, cause};
  // Whatever has the name goes, a planted link included, and the work file
  // is made anew where no link can lead the writes elsewhere.
  int error = system::call::remove(native.text);
  if (error != 0 && !system::Missing(error)) return SystemFailure(error, Op::kCreate, native.text);
  system::Handle file{};
  if ((error = system::call::createNew(native.text, nullptr, file)))
    return SystemFailure(error, Op::kCreate, native.text);
  system::Facts facts;
  if (Outcome outcome = Opened(file, false, &facts)) return outcome;
  protected_files::NoteWorkFile(facts);
  return Outcome::Ok();
}

Outcome RecordWriter::WriteOut(const void* bytes, std::size_t length) {
  int error = WriteAll(file_, bytes, length);
  if (error == 0) return Outcome::Ok();
  failed_ = true;
  if (error == kCauseShortWrite) return {kShortWrite, Op::kWrite, kCauseShortWrite};
  return SystemFailure(error, Op::kWrite);
}

Outcome RecordWriter::WriteBuffered() {
  flushing_.store(true);
  // A failed buffer is dropped: nothing of it is written twice.
  Outcome outcome = WriteOut(buffer_.data(), buffered_.load());
  buffered_.store(0);
  flushing_.store(false);
  return outcome;
}

Outcome RecordWriter::Flush() {
  if (buffered_.load() == 0) return Outcome::Ok();
  // A disk file takes a buffer at once, so the ending signals wait for it;
  // a pipe may take its time, and a break must still end the run.
  if (regular_) {
    SignalsDeferred deferred;
    return WriteBuffered();
  }
  return WriteBuffered();
}

Outcome RecordWriter::WritePiece(const void* bytes, std::size_t length) {
  if (!open_) return {kNotOpen, Op::kWrite, system::kBadHandle};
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

Outcome RecordWriter::Close() {
  if (!open_) return {kNotOpen, Op::kClose, system::kBadHandle};
  if (!failed_)
    if (Outcome outcome = Flush()) {
      Discard();
      return outcome;
    }
  // Standard output is never closed.
  if (standardOutput_) {
    ForgetHandle();
    return Outcome::Ok();
  }
  const int aside = aside_;
  if (aside != 0) {
    // The new bulletin on disk before it takes the old one's place, so that
    // a crash leaves one or the other whole.
    if (int error = system::call::sync(file_)) {
      Discard();
      return SystemFailure(error, Op::kClose);
    }
  }
  aside_ = 0;
  ForgetHandle();
  int error = system::call::close(file_);
  if (aside == 0) return error != 0 ? SystemFailure(error, Op::kClose) : Outcome::Ok();
  asides::Aside& entry = asides::Entry(aside);
  if (error == 0) error = PutInPlace(aside);
  asides::Remove(aside);
  if (error != 0) return SystemFailure(error, Op::kClose, entry.final.text);
  return Outcome::Ok();
}

int RecordWriter::PutInPlace(int aside) {
  asides::Aside& entry = asides::Entry(aside);
  int error = system::call::rename(entry.path.text, entry.final.text);
  if (error == 0) {
    entry.pending.store(false);
  } else if (system::RenameRefused(error)) {
    // A bulletin that is a mount point of its own, or one in a folder that
    // lets the run write it but not replace it: written where it is, as
    // an editor writes a file it cannot replace.
    if ((error = CopyInto(entry.path.text, entry.final.text))) return error;
  } else {
    return error;
  }
  // The new name on disk too, before the run says it is done: after a power
  // cut the bulletin is tonight's. A folder the run may not read cannot be
  // put on disk by it; its entries go with the file system's next commit.
  system::Path folder;
  (void)asides::FolderOf(entry.final, folder);
  error = system::call::syncFolder(folder.text);
  return system::Refused(error) ? 0 : error;
}

int RecordWriter::CopyInto(const system::PathChar* from, const system::PathChar* to) {
  system::Handle in{};
  if (int error = system::call::open(from, system::Access::kRead, in)) return error;
  system::Handle out{};
  int error = system::call::open(to, system::Access::kRewrite, out);
  if (error != 0) {
    (void)system::call::close(in);
    return error;
  }
  for (std::size_t got = 1; error == 0 && got > 0;) {
    error = system::call::read(in, buffer_.data(), buffer_.size(), got);
    if (error == 0 && got > 0) error = WriteAll(out, buffer_.data(), got);
  }
  if (error == 0) error = system::call::sync(out);
  const int closed = system::call::close(out);
  (void)system::call::close(in);
  if (error == 0) error = closed;
  return error == kCauseShortWrite ? system::kDiskFull : error;
}

void RecordWriter::AbandonAll() {
  for (int number = 1; number <= asides::kCount; ++number) asides::Remove(number);
  Writers* writers = gWriters.IfUsed();
  if (writers == nullptr) return;  // no file written yet
  for (std::atomic<RecordWriter*>& entry : writers->list) {
    RecordWriter* file = entry.load();
    // A flush under way on a pipe is left alone: what of it has gone is not
    // known, and nothing may be written twice. A bulletin written aside has
    // just been removed.
    if (file == nullptr || !file->open_ || file->failed_ || file->aside_ != 0 || file->flushing_.load()) continue;
    const std::size_t buffered = file->buffered_.exchange(0);
    (void)WriteAll(file->file_, file->buffer_.data(), buffered);
  }
}

Outcome SyncFolder(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kSync);
  const int error = system::call::syncFolder(native.text);
  if (error != 0 && !system::Refused(error)) return SystemFailure(error, Op::kSync, native.text);
  return Outcome::Ok();
}

Outcome DeleteFile(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kDelete);
  if (int cause = protected_files::ForbiddenName(native.text)) return {kAccessDenied, Op::kDelete, cause};
  if (int error = system::call::remove(native.text))
    return SystemFailure(error, Op::kDelete, native.text);
  return Outcome::Ok();
}

}  // namespace zelto::platform
