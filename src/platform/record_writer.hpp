// Writing a file: the work files, made fresh, and the bulletins, which
// callers may be reading while the run replaces them. Writes go through a
// buffer; a write failure found while flushing at close is reported as the
// write it is.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "platform/errors.hpp"
#include "platform/system.hpp"

namespace zelto::platform {

class RecordWriter {
 public:
  RecordWriter() = default;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  ~RecordWriter();

  // A work file: whatever has the name goes (a link is removed, never
  // followed) and a fresh, empty file is made in its place.
  Outcome Create(const char* path, std::size_t recordLength);

  // A bulletin, written as pieces: written aside in the same folder and put
  // in the place of the old one by Close, so that a reader sees the old one
  // or the new one whole, never part of either. Written where it is when it
  // cannot be put there whole: a device, a FIFO, a bulletin the run may
  // write but not replace, or a folder where the run may not make a file.
  // An empty path is standard output.
  Outcome Replace(const char* path);

  // Neither ever writes the user file or zelto.cfg (kAccessDenied).

  Outcome Write(const void* record) { return WritePiece(record, recordLength_); }
  Outcome WritePiece(const void* bytes, std::size_t length);
  // Puts what is buffered on disk; a bulletin also in its place.
  Outcome Close();

  // Writes every record as it comes, so that a write that fails is found at
  // the record that meets it. Called while the file is closed.
  void WriteThrough() { writeThrough_ = true; }

  // For a run that ends before it is complete (a failure stop, a signal):
  // what the open files hold in their buffers is written out, whole pieces
  // only, so that every file is left as far as it got; a bulletin being
  // written aside is removed, leaving the old one as it was. Errors are
  // ignored. Safe to call from a signal handler.
  static void AbandonAll();

 private:
  // As large as it can be while the work files of 1024 users (41,984 to
  // 54,272 bytes) still fill it at least once, so that a run touches the
  // same memory whatever the size of the user file.
  static constexpr std::size_t kBufferSize = 41984;

  // Takes up the open `file`; what it is goes to `facts` when given.
  Outcome Opened(system::Handle file, bool standardOutput, system::Facts* facts = nullptr);
  Outcome Fresh(const char* path);
  Outcome Given(system::Handle file);
  Outcome Aside(const system::Path& final, const system::Facts* old);
  Outcome Rewrite(const system::Path& final);
  // Puts a finished file written aside in the bulletin's place: renamed
  // over it, or copied into it where the rename is refused; then the
  // folder's entries on disk.
  int PutInPlace(int aside);
  int CopyInto(const system::PathChar* from, const system::PathChar* to);
  Outcome Flush();
  Outcome WriteBuffered();
  Outcome WriteOut(const void* bytes, std::size_t length);
  // Closes the file, ignoring what the close says, and removes a file
  // written aside: the run has failed already.
  void Discard();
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
  int aside_ = 0;  // the entry of the file written aside, counted from 1, or 0
  std::size_t recordLength_ = 0;
  // The bytes in the buffer, whole pieces only, as the signal handler may
  // write them out at any moment.
  std::atomic<std::size_t> buffered_{0};
  std::atomic<bool> flushing_{false};
  std::array<unsigned char, kBufferSize> buffer_{};
};

// Deletes the named file; never the user file or zelto.cfg (kAccessDenied).
Outcome DeleteFile(const char* path);

// Puts the entries of the folder at `path` on disk (Op::kSync): what the run
// made and deleted there survives a power cut. A folder the run may not
// read cannot be put on disk by it, and is left to the file system.
Outcome SyncFolder(const char* path);

}  // namespace zelto::platform
