// What of an ANSI file is shown: the text before its end marks. Art
// editors end a file with ^Z, the end of a DOS text file, and may add a
// SAUCE record (the file's title, author and group, 128 bytes at its very
// end, "SAUCE00" first) with a block of comment lines before it
// ("COMNT" first); none of that is on the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "html/screen.hpp"

namespace zelto::html {

struct AnsiFile {
  std::string_view text;   // the bytes shown
  std::string_view title;  // the SAUCE record's title, its padding cut; empty without one
};

// The shown part of a whole file.
AnsiFile ReadAnsiFile(std::string_view bytes);

// A file read in pieces onto a screen, whatever its size: only its last
// bytes, where the end marks can be, wait until the file's end is known.
class AnsiReader {
 public:
  explicit AnsiReader(Screen& screen) : screen_(screen) {}
  void Take(std::string_view piece);
  // The end of the file; the SAUCE title, if any, stays valid as long as
  // the reader.
  void End();
  std::string_view Title() const { return title_; }

 private:
  // A SAUCE record with the largest block of comments before it.
  static constexpr std::size_t kTail = 128 + 5 + 255 * 64;

  Screen& screen_;
  std::string waiting_;
  std::size_t heldEnds_ = 0;  // ^Z bytes not yet shown: they may end the text
  std::string_view title_;
};

}  // namespace zelto::html
