// The callers' screen as an 80-column terminal draws an ANSI bulletin, cell
// by cell: the bytes of the file fed in, the grid of cells read out. The
// screen has as many rows as the file writes on, up to kMostRows; nothing
// ever scrolls off its top. zelto-html(1), THE SCREEN, says what every byte
// and sequence does; this is that table in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelto::html {

inline constexpr int kColumns = 80;
// A bulletin fills a screen or two; art scrolls to a few hundred rows. The
// limit keeps a file of nothing but cursor movements from making a page of
// millions of empty rows: below it the cursor goes no further down.
inline constexpr int kMostRows = 10000;

// A colour is numbered as SGR numbers it (0 black, 1 red, ... 7 white), 8
// more for the bright one that bold shows.
struct Cell {
  unsigned char glyph = ' ';     // the byte of code page 437
  unsigned char foreground = 7;  // as shown: bold and reverse applied
  unsigned char background = 0;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  // Feeds the bytes on from where the last call stopped: a sequence may be
  // cut between two calls.
  void Feed(std::string_view bytes);
  // The end of the file: an ESC still waiting for its next byte is shown as
  // its glyph; an unfinished sequence is dropped.
  void End();

  // The rows that hold a glyph or an erased cell; rows below the last of
  // them are not part of the page.
  int Rows() const { return static_cast<int>(cells_.size() / kColumns); }
  // Row and column counted from 0.
  const Cell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)];
  }

 private:
  enum class State : unsigned char { kText, kEscape, kSequence };
  static constexpr int kMostParameters = 16;
  static constexpr int kLargestParameter = 9999;

  void Take(unsigned char byte);
  void Glyph(unsigned char byte);
  void Control(unsigned char byte);
  void SequenceByte(unsigned char byte);
  void Perform(unsigned char final);
  void Graphics();
  void EraseInDisplay(int how);
  void EraseInLine(int how);
  void Erase(int row, int from, int to);  // columns [from, to)
  void MoveTo(int row, int column);
  Cell& Make(int row, int column);
  int Count(int index) const;  // a movement's count: 0 or missing is 1
  Cell Blank() const;

  std::vector<Cell> cells_;
  State state_ = State::kText;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;  // a glyph went into column 80: the next one wraps
  int reached_ = 1;           // the rows the cursor has been on
  int savedRow_ = 0;
  int savedColumn_ = 0;
  // The attributes of the text that follows.
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  // The sequence being read: ESC [ parameters, intermediates, final.
  int parameters_[kMostParameters] = {};
  bool given_[kMostParameters] = {};
  int count_ = 0;         // parameters begun
  bool foreign_ = false;  // private markers, sub-parameters or intermediates: not ours
};

}  // namespace zelto::html
