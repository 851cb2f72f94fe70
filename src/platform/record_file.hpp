// Files of fixed-length records: the user file, the work files, and the
// bulletins (written as pieces of any length). All I/O goes through a buffer;
// every failure still surfaces at the operation that would have met it
// unbuffered, and a write failure found while flushing at close is reported
// as the write it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/errors.hpp"

namespace zelto::platform {

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // An empty path is standard output for Create and standard input for Open.
  // Create makes the file anew and empty; Open takes an existing file for
  // reading and writing, at its first record.
  Outcome Create(const char* path, std::size_t recordLength);
  Outcome Open(const char* path, std::size_t recordLength);

  // One whole record; a file that ends inside it or before it gives
  // kShortRead.
  Outcome Read(void* record);
  // The same read without the copy: `record` points at the record in the
  // buffer until the next operation on this file. For the user file, whose
  // 1567-byte records hold only a few bytes of interest.
  Outcome ReadInPlace(const unsigned char*& record);
  Outcome Write(const void* record);
  // For text files made of pieces: one piece of any length.
  Outcome WritePiece(const void* bytes, std::size_t length);
  // True when the byte position has reached the file's size.
  Outcome AtEnd(bool& atEnd);
  Outcome Close();

  bool IsOpen() const { return open_; }

  // Gives the file a larger buffer of its own: the user file, read four
  // times through, reads in larger pieces. Called while the file is closed.
  void UseBuffer(unsigned char* buffer, std::size_t size) {
    external_ = buffer;
    externalSize_ = size;
  }

  // Writes out what the open files hold in their buffers, so that a run that
  // stops leaves every file as far as it got. Errors are ignored.
  static void FlushAll();

 private:
  // Large enough that the work files of 1024 users (42 to 54 KB) fill it
  // at least once, so that a run touches the same memory whatever the size
  // of the user file.
  static constexpr std::size_t kBufferSize = 32 * 1024;

  unsigned char* data() { return external_ != nullptr ? external_ : buffer_.data(); }
  std::size_t capacity() const { return external_ != nullptr ? externalSize_ : buffer_.size(); }

  Outcome Attach(const char* path, std::size_t recordLength, bool writing);
  Outcome Flush();
  Outcome Fill(std::size_t wanted);
  void Forget();  // closes the descriptor, ignoring errors
  void Detach();  // drops the descriptor without closing it

  // Every member starts as zero, so that the files the stages keep in static
  // storage, buffers and all, take no room in the program file.
  int fd_ = 0;
  bool open_ = false;
  bool standard_ = false;
  bool writing_ = false;
  bool streaming_ = false;  // a pipe or socket: no size, at its end when drained
  bool failed_ = false;
  // Standard input cannot be reopened at its start: a second Open goes on
  // from where the first one stopped, with what it had read ahead.
  bool keepStream_ = false;
  std::size_t recordLength_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;    // for writing, end_ is the number of bytes held
  unsigned char* external_ = nullptr;
  std::size_t externalSize_ = 0;
  std::array<unsigned char, kBufferSize> buffer_{};
};

// Deletes the named file.
Outcome DeleteFile(const char* path);

}  // namespace zelto::platform
