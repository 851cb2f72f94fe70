// What the work files and the bulletins share when they are written: a
// buffer of whole pieces in front of the file, written out as it fills and
// when the file is closed, and the list of files under way that a run
// abandoned (a failure stop, a signal) writes out as far as they got. A
// write failure found while writing out the buffer is reported as the
// write it is.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/system.hpp"

namespace zelto::platform {

class FileWriter {
 public:
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // For a run that ends before it is complete (a failure stop, a signal):
  // what the open files hold in their buffers is written out, whole pieces
  // only, so that every file is left as far as it got; a bulletin being
  // written aside is removed, leaving the old one as it was. Errors are
  // ignored. Safe to call from a signal handler.
  static void AbandonAll();

 protected:
  FileWriter() = default;
  ~FileWriter();

  // Larger than any work file of 1024 users (41,984 to 54,272 bytes): each
  // is written in one piece.
  static constexpr std::size_t kBufferSize = std::size_t{56} * 1024;

  // Takes up the open `file`; what it is goes to `facts` when given.
  // `standardOutput` is never closed.
  Outcome Opened(system::Handle file, bool standardOutput, system::Facts* facts = nullptr);
  // A record that fits is copied into the buffer here, where the stages
  // call it for every record; anything else takes the long way.
  Outcome Put(const void* bytes, std::size_t length) {
    const std::size_t buffered = buffered_.load(std::memory_order_relaxed);
    if (!open_ || writeThrough_ || length > buffer_.size() - buffered) return PutOtherwise(bytes, length);
    std::memcpy(buffer_.data() + buffered, bytes, length);
    buffered_.store(buffered + length, std::memory_order_release);
    return Outcome::Ok();
  }
  // Writes out what is buffered, unless a write failed already.
  Outcome WriteOutBuffer();
  // Closes the file, ignoring what the close says: the run has failed
  // already.
  void CloseQuietly();
  // Leaves the file, closed already or never to be closed (standard
  // output), and the list of files with buffers to write out.
  void ForgetHandle();

  // Every member starts as zero, so that the files the stages keep in
  // static storage, buffers and all, take no room in the program file.
  system::Handle file_{};
  bool open_ = false;
  bool standardOutput_ = false;
  bool regular_ = false;  // a disk file: a flush is never cut short
  bool failed_ = false;
  bool writeThrough_ = false;
  // Written aside: an abandoned run removes the file, not writes it out.
  bool aside_ = false;
  std::array<unsigned char, kBufferSize> buffer_{};

 private:
  Outcome PutOtherwise(const void* bytes, std::size_t length);
  Outcome Flush();
  Outcome WriteBuffered();
  Outcome WriteOut(const void* bytes, std::size_t length);

  // The bytes in the buffer, whole pieces only, as the signal handler may
  // write them out at any moment.
  std::atomic<std::size_t> buffered_{0};
  std::atomic<bool> flushing_{false};
};

}  // namespace zelto::platform
