// Reading a file of fixed-length records: the user file, read four times
// through, and the work files. Reads go through a buffer; every failure
// still surfaces at the read that would have met it unbuffered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/errors.hpp"
#include "platform/system.hpp"

namespace zelto::platform {

class RecordReader {
 public:
  RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // Opens an existing file at its first record, for reading and writing as
  // record files are opened, and only reads it. An empty path is standard
  // input: it cannot go back to its start, so a second Open goes on from
  // where the first one stopped, with what it had read ahead.
  Outcome Open(const char* path, std::size_t recordLength);

  // One whole record; a file that ends inside it or before it gives
  // kShortRead.
  Outcome Read(void* record);
  // The same read without the copy: `record` points at the record in the
  // buffer until the next operation on this file. For the user file, whose
  // 1567-byte records hold only a few bytes of interest.
  Outcome ReadInBuffer(const unsigned char*& record) {
    // A record already in the buffer, as nearly every one is: here, where
    // the stages ask for every record.
    if (!open_ || end_ - begin_ < recordLength_) return ReadInBufferOtherwise(record);
    record = data() + begin_;
    begin_ += recordLength_;
    position_ += recordLength_;
    return Outcome::Ok();
  }
  // The same read, and at once every whole record after it in the buffer
  // that starts before the file's size as last looked at: `count` records
  // from `first`, each recordLength long, exactly those that ReadInBuffer
  // would give one by one while AtEnd said the file goes on, with no call
  // made between them; `most` of them at most (1 or more). A pipe's come
  // one at a time.
  Outcome ReadRecordsInBuffer(const unsigned char*& first, std::size_t& count, std::size_t most = SIZE_MAX) {
    count = 0;
    if (Outcome outcome = ReadInBuffer(first)) return outcome;
    count = 1;
    if (stream_ || position_ >= facts_.size) return Outcome::Ok();
    std::size_t more = (end_ - begin_) / recordLength_;
    const std::uint64_t starts = (facts_.size - position_ + recordLength_ - 1) / recordLength_;
    if (starts < more) more = static_cast<std::size_t>(starts);
    if (more > most - 1) more = most - 1;
    begin_ += more * recordLength_;
    position_ += more * recordLength_;
    count += more;
    return Outcome::Ok();
  }
  // A read of a record whose bytes nobody looks at: the census.
  Outcome Skip() {
    const unsigned char* record = nullptr;
    return ReadInBuffer(record);
  }
  // True when the byte position has reached the file's size; a pipe is at
  // its end when nothing more can be read from it, its writers gone.
  Outcome AtEnd(bool& atEnd) {
    if (!open_ || stream_ || position_ >= facts_.size) return AtEndOtherwise(atEnd);
    atEnd = false;
    return Outcome::Ok();
  }
  Outcome Close();

  bool IsOpen() const { return open_; }
  // Standard input, a pipe or a FIFO: what is read of it is gone for
  // whoever reads it next.
  bool ReadOnce() const { return standardInput_ || stream_; }

  // Keeps the open file from being replaced or deleted for the rest of the
  // run: the user file is only ever read.
  void LeaveAlone() const;

  // Gives the file a larger buffer of its own: the user file, read four
  // times through, reads in larger pieces. Called while the file is closed.
  void UseBuffer(unsigned char* buffer, std::size_t size) {
    external_ = buffer;
    externalSize_ = size;
  }

 private:
  // For a reader given no buffer of its own (UseBuffer): room for a record
  // of any file (the user file's 1,567 bytes the longest). The stages give
  // every reader theirs, so that the readers themselves take little memory.
  static constexpr std::size_t kBufferSize = 2048;

  unsigned char* data() { return external_ != nullptr ? external_ : buffer_.data(); }
  std::size_t capacity() const { return external_ != nullptr ? externalSize_ : buffer_.size(); }

  Outcome ReadInBufferOtherwise(const unsigned char*& record);
  Outcome AtEndOtherwise(bool& atEnd);
  Outcome Fill(std::size_t wanted);
  // Closes the file, ignoring what the close says: the run has failed
  // already, or is over. Standard input is never closed.
  void CloseQuietly();

  // Every member starts as zero, so that the files the stages keep in
  // static storage, buffers and all, take no room in the program file.
  system::Handle file_{};
  bool open_ = false;
  bool standardInput_ = false;
  bool goOnWithStandardInput_ = false;
  bool stream_ = false;
  system::Facts facts_{};
  const char* path_ = nullptr;  // the caller's, as Open was given it
  std::size_t recordLength_ = 0;
  std::uint64_t position_ = 0;
  std::size_t begin_ = 0;  // the unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  // The last read gave fewer bytes than it asked for: the file ended there
  // when it was read.
  bool endFound_ = false;
  unsigned char* external_ = nullptr;
  std::size_t externalSize_ = 0;
  std::array<unsigned char, kBufferSize> buffer_{};
};

}  // namespace zelto::platform
