// Writing a bulletin, which callers may be reading while the run replaces
// it: written aside, complete and on disk, then put in the place of the
// old one by Close, so that a reader sees the old one or the new one
// whole, never part of either; or, where a new file cannot take the old
// one's place, copied into it, its complete copy beside it until then. A
// device or a FIFO is written as it is; a descriptor the run was given,
// however its name is spelt, through that descriptor; an empty path is
// standard output. Never the user file or zelto.cfg (kAccessDenied).
#pragma once

#include <cstddef>

#include "platform/asides.hpp"
#include "platform/file_writer.hpp"

namespace zelto::platform {

class BulletinFile : private FileWriter {
 public:
  BulletinFile() = default;
  ~BulletinFile();

  Outcome Replace(const char* path);
  Outcome WritePiece(const void* bytes, std::size_t length) { return Put(bytes, length); }
  // Puts what is buffered on disk, and the bulletin in its place.
  Outcome Close();

 private:
  Outcome OpenAlready(system::Handle file);
  Outcome Aside(const system::Path& final, const system::Facts* old);
  Outcome Stream(const system::Path& final);
  Outcome RenameIn(asides::Aside& entry);
  Outcome CopyIn(asides::Aside& entry);
  // Closes the file, ignoring what the close says, and removes a file
  // written aside: the run has failed already.
  void Discard();

  int asideEntry_ = 0;           // the entry of the file written aside, counted from 1, or 0
  bool inPlace_ = false;         // copied into the bulletin rather than renamed over it
  bool closedAlready_ = false;   // the copy-in let go of the file written aside
  system::Identity bulletin_{};  // the bulletin it is copied into
  unsigned asideMode_ = 0;       // the mode the file written aside has, its mark among it
};

// The ways a bulletin goes (zelto(1), FILES): through standard output or
// another descriptor the run was given, written as it is (a device, a
// FIFO), made anew, renamed over yesterday's, or copied into it.
enum class BulletinWay : unsigned char {
  kStandardOutput,
  kGivenDescriptor,
  kAsItIs,
  kNew,
  kRenamedOver,
  kCopiedInto,
};

// Which way Replace would send the bulletin at `path`, and the failure its
// create would stop with, found as Replace finds it, with the system asked
// whether the run may make the file written aside and replace the old one,
// and nothing made: for --check. `workFiles` are the names of the work
// files the run makes in the board before its bulletins. A failure that
// only writing meets (a full disk) is not foreseen.
Outcome WayOfBulletin(const char* path, const char* const* workFiles, std::size_t workFileCount, BulletinWay& way);

// Puts a bulletin's complete copy that a run killed or cut by a power cut
// left into the bulletin, which then holds tonight's of that run: the first
// thing a run does once it knows its bulletins. Nothing else is done when
// there is none, and what cannot be done is left to the bulletin stage,
// which writes the bulletin anew.
void PutBackWholeCopy(const char* path);

}  // namespace zelto::platform
