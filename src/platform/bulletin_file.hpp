// Writing a bulletin, which callers may be reading while the run replaces
// it: written aside in the same folder and put in the place of the old one
// by Close, so that a reader sees the old one or the new one whole, never
// part of either. Written where it is when it cannot be put there whole: a
// device, a FIFO, a bulletin the run may write but not replace, or a folder
// where the run may not make a file. An empty path is standard output.
// Never the user file or zelto.cfg (kAccessDenied).
#pragma once

#include <cstddef>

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
  Outcome Rewrite(const system::Path& final);
  // Puts a finished file written aside in the bulletin's place: renamed
  // over it, or copied into it where the rename is refused; then the
  // folder's entries on disk.
  int PutInPlace(int aside);
  int CopyInto(const system::PathChar* from, const system::PathChar* to);
  // Closes the file, ignoring what the close says, and removes a file
  // written aside: the run has failed already.
  void Discard();

  int asideEntry_ = 0;  // the entry of the file written aside, counted from 1, or 0
};

}  // namespace zelto::platform
