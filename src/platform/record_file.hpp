// Files of fixed-length records: the user file, the work files, and the
// bulletins (written as pieces of any length). All I/O goes through a buffer;
// every failure still surfaces at the operation that would have met it
// unbuffered, and a write failure found while flushing at close is reported
// as the write it is.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/errors.hpp"

namespace zelto::platform {

// How Create puts a new file in the place of whatever its path names.
enum class Replace : unsigned char {
  // A work file: the old name is removed (a link is removed, never followed)
  // and a fresh regular file made in its place.
  kFresh,
  // A bulletin that callers may be reading: written aside in the same folder
  // and renamed over the old one when it is complete, so that a reader sees
  // the old one or the new one whole. Written in place where that cannot be:
  // a device, a FIFO, or a folder where the run may not make a file.
  kWhole,
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // An empty path is standard output for Create and standard input for Open.
  // Create makes the file anew and empty, and never replaces or writes the
  // user file or zelto.cfg (kAccessDenied); Open takes an existing file for
  // reading and writing, at its first record.
  Outcome Create(const char* path, std::size_t recordLength, Replace how);
  Outcome Open(const char* path, std::size_t recordLength);

  // One whole record; a file that ends inside it or before it gives
  // kShortRead.
  Outcome Read(void* record);
  // The same read without the copy: `record` points at the record in the
  // buffer until the next operation on this file. For the user file, whose
  // 1567-byte records hold only a few bytes of interest.
  Outcome ReadInPlace(const unsigned char*& record);
  // A read of a record whose bytes nobody looks at: the census. The file is
  // read all the same, with the errors and short counts of a read; a mapped
  // file only has its pages brought in.
  Outcome Skip();
  Outcome Write(const void* record);
  // For text files made of pieces: one piece of any length.
  Outcome WritePiece(const void* bytes, std::size_t length);
  // True when the byte position has reached the file's size.
  Outcome AtEnd(bool& atEnd);
  // For a file replaced whole, Close also puts it on disk and in its place.
  Outcome Close();

  bool IsOpen() const { return open_; }

  // Keeps the open file from being replaced or deleted for the rest of the
  // run: the user file and zelto.cfg are only ever read.
  void Protect() const;

  // Gives the file a larger buffer of its own: the user file, read four
  // times through, reads in larger pieces. Called while the file is closed.
  void UseBuffer(unsigned char* buffer, std::size_t size) {
    external_ = buffer;
    externalSize_ = size;
  }

  // Reads a regular file through one read-only mapping of it, shared with
  // the page cache, instead of copying it into the buffer, where the layer
  // can guard a mapping (the POSIX one; Windows reads as before): the user
  // file, read four times through for a few bytes of each record, those at
  // the offsets `lookedAt`. A record read in place then lies in the mapping,
  // and its read touches those bytes: a page that has vanished fails that
  // read. Should it vanish later, while the caller looks, the bytes read as
  // zeros and the file's next operation fails as that read would have.
  // Takes effect at the next Open.
  void ReadMapped(const std::array<std::size_t, 4>& lookedAt) {
    mapWanted_ = true;
    lookedAt_ = lookedAt;
  }

  // Writes every record as it comes, so that a write that fails is found at
  // the record that meets it. Called while the file is closed.
  void WriteThrough() { writeThrough_ = true; }

  // For a run that ends before it is complete (a failure stop, a signal):
  // what the open files hold in their buffers is written out, whole pieces
  // only, so that every file is left as far as it got; a file being written
  // aside to replace another whole is removed, leaving the old one as it
  // was. Errors are ignored. Safe to call from a signal handler.
  static void AbandonAll();

 private:
  // As large as it can be while the work files of 1024 users (41,984 to
  // 54,272 bytes) still fill it at least once, so that a run touches the same
  // memory whatever the size of the user file: fewer, larger writes of the
  // work files of a large one.
  static constexpr std::size_t kBufferSize = 41984;

  unsigned char* data() { return external_ != nullptr ? external_ : buffer_.data(); }
  std::size_t capacity() const { return external_ != nullptr ? externalSize_ : buffer_.size(); }

  Outcome Attached(int fd, bool writing);
  Outcome CreateWhole(const char* path);
  Outcome Flush();
  Outcome WriteHeld();
  Outcome WriteOut(const unsigned char* bytes, std::size_t length);
  Outcome Fill(std::size_t wanted);
  Outcome ReadBuffered(const unsigned char*& record);
  Outcome ReadFromMapping(const unsigned char*& record, bool looking);
  Outcome LostPage() const;
  // The failure of an operation on a file that is not open, or not open for it.
  static Outcome NotOpen(Op op);
  Outcome PutInPlace(const char* path);
  void Forget();  // closes the descriptor, ignoring errors; drops a file written aside
  // Close's last step on each system's own calls: the descriptor closed,
  // and a file written aside put on disk and in the place of the old one.
  Outcome Release();
  void Detach();  // drops the descriptor without closing it

  // The files being written, whose buffers AbandonAll writes out.
  static void Register(RecordFile* file);
  static void Unregister(RecordFile* file);
  // AbandonAll's steps on each system's own calls, safe in a signal handler:
  // every bulletin being written aside removed, and one write of some of
  // `length` bytes, giving the count written (0 when nothing could be).
  static void DropEveryAside();
  static std::size_t WriteSome(int fd, const unsigned char* bytes, std::size_t length);

  // Every member starts as zero, so that the files the stages keep in static
  // storage, buffers and all, take no room in the program file.
  int fd_ = 0;
  bool open_ = false;
  bool standard_ = false;
  bool writing_ = false;
  bool regular_ = false;    // a regular file: its flushes are never cut short
  bool streaming_ = false;  // a pipe or socket: no size, at its end when drained
  bool failed_ = false;
  bool writeThrough_ = false;
  // Standard input cannot be reopened at its start: a second Open goes on
  // from where the first one stopped, with what it had read ahead.
  bool keepStream_ = false;
  int aside_ = 0;  // the slot of the file written aside, counted from 1, or 0
  std::size_t recordLength_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::size_t begin_ = 0;  // for reading, unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  // For writing, the bytes held: whole pieces, as the signal handler may
  // write them out at any moment.
  std::atomic<std::size_t> held_{0};
  std::atomic<bool> flushing_{false};
  bool mapWanted_ = false;
  const unsigned char* mapped_ = nullptr;  // the file's bytes, while it is open mapped
  std::array<std::size_t, 4> lookedAt_{};
  unsigned char* external_ = nullptr;
  std::size_t externalSize_ = 0;
  std::array<unsigned char, kBufferSize> buffer_{};
};

// Deletes the named file; never the user file or zelto.cfg (kAccessDenied).
Outcome DeleteFile(const char* path);

}  // namespace zelto::platform
