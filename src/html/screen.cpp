#include "html/screen.hpp"

#include <algorithm>

namespace zelto::html {

void Screen::Feed(std::string_view bytes) {
  for (char c : bytes) Take(static_cast<unsigned char>(c));
}

void Screen::End() {
  if (state_ == State::kEscape) Glyph(0x1B);
  state_ = State::kText;
}

// A byte that ends what came before it is taken again once, as text: the
// calls go no deeper than that.
void Screen::Take(unsigned char byte) {  // NOLINT(misc-no-recursion)
  switch (state_) {
    case State::kText:
      if (byte == 0x1B) {
        state_ = State::kEscape;
      } else if (byte == 0x00 || byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D) {
        Control(byte);
      } else {
        Glyph(byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kSequence;
        std::fill(std::begin(parameters_), std::end(parameters_), 0);
        std::fill(std::begin(given_), std::end(given_), false);
        count_ = 0;
        foreign_ = false;
        return;
      }
      // Only ESC [ begins a sequence a BBS terminal acts on: any other ESC
      // is a byte of the art, shown as the PC shows it.
      state_ = State::kText;
      Glyph(0x1B);
      Take(byte);
      return;
    case State::kSequence: SequenceByte(byte); return;
  }
}

void Screen::Control(unsigned char byte) {
  switch (byte) {
    case 0x08: MoveTo(row_, column_ - 1); return;
    case 0x09: MoveTo(row_, std::min(kColumns - 1, (column_ / 8 + 1) * 8)); return;
    case 0x0A: MoveTo(row_ + 1, column_); return;
    case 0x0D: MoveTo(row_, 0); return;
    default: return;  // NUL is nothing; BEL is a sound, never a mark
  }
}

void Screen::Glyph(unsigned char byte) {
  if (wrapPending_) {
    MoveTo(row_ + 1, 0);
  }
  Cell& cell = Make(row_, column_);
  cell = Blank();
  cell.glyph = byte;
  if (column_ == kColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void Screen::SequenceByte(unsigned char byte) {  // NOLINT(misc-no-recursion)
  if (byte >= '0' && byte <= '9') {
    if (count_ == 0) count_ = 1;
    const int index = count_ - 1;
    if (index < kMostParameters) {
      parameters_[index] = std::min(kLargestParameter, parameters_[index] * 10 + (byte - '0'));
      given_[index] = true;
    }
  } else if (byte == ';') {
    count_ = count_ == 0 ? 2 : count_ + 1;
    if (count_ > kMostParameters + 1) count_ = kMostParameters + 1;
  } else if (byte >= 0x3A && byte <= 0x3F) {
    foreign_ = true;  // ':' sub-parameters and the private markers < = > ?
  } else if (byte >= 0x20 && byte <= 0x2F) {
    foreign_ = true;  // an intermediate: none of the sequences acted on has one
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kText;
    if (!foreign_) Perform(byte);
  } else {
    // A control or a byte above 0x7E inside a sequence: the sequence is
    // broken off, dropped, and the byte taken as if it came alone.
    state_ = State::kText;
    Take(byte);
  }
}

int Screen::Count(int index) const {
  const int value = parameters_[index];
  return value == 0 ? 1 : value;
}

void Screen::Perform(unsigned char final) {
  switch (final) {
    case 'A': MoveTo(row_ - Count(0), column_); return;
    case 'B': MoveTo(row_ + Count(0), column_); return;
    case 'C': MoveTo(row_, column_ + Count(0)); return;
    case 'D': MoveTo(row_, column_ - Count(0)); return;
    case 'E': MoveTo(row_ + Count(0), 0); return;
    case 'F': MoveTo(row_ - Count(0), 0); return;
    case 'G': MoveTo(row_, Count(0) - 1); return;
    case 'H':
    case 'f': MoveTo(Count(0) - 1, Count(1) - 1); return;
    case 'J': EraseInDisplay(parameters_[0]); return;
    case 'K': EraseInLine(parameters_[0]); return;
    case 'm': Graphics(); return;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      return;
    case 'u': MoveTo(savedRow_, savedColumn_); return;
    default: return;  // a sequence of another terminal's: nothing shows of it
  }
}

void Screen::Graphics() {
  const int count = std::min(std::max(count_, 1), kMostParameters);
  for (int i = 0; i < count; ++i) {
    const int value = parameters_[i];
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value == 7) {
      reverse_ = true;
    } else if (value == 22) {
      bold_ = false;
    } else if (value == 25) {
      blink_ = false;
    } else if (value == 27) {
      reverse_ = false;
    } else if (value >= 30 && value <= 37) {
      foreground_ = value - 30;
    } else if (value == 39) {
      foreground_ = 7;
    } else if (value >= 40 && value <= 47) {
      background_ = value - 40;
    } else if (value == 49) {
      background_ = 0;
    }
    // Any other number is an attribute this terminal does not have.
  }
}

Cell Screen::Blank() const {
  int shownForeground = foreground_ + (bold_ ? 8 : 0);
  int shownBackground = background_;
  if (reverse_) std::swap(shownForeground, shownBackground);
  return {' ', static_cast<unsigned char>(shownForeground), static_cast<unsigned char>(shownBackground), blink_};
}

void Screen::EraseInDisplay(int how) {
  if (how == 0) {
    Erase(row_, column_, kColumns);
    for (int row = row_ + 1; row < reached_; ++row) Erase(row, 0, kColumns);
  } else if (how == 1) {
    for (int row = 0; row < row_; ++row) Erase(row, 0, kColumns);
    Erase(row_, 0, column_ + 1);
  } else if (how == 2) {
    for (int row = 0; row < reached_; ++row) Erase(row, 0, kColumns);
  }
}

void Screen::EraseInLine(int how) {
  if (how == 0) {
    Erase(row_, column_, kColumns);
  } else if (how == 1) {
    Erase(row_, 0, column_ + 1);
  } else if (how == 2) {
    Erase(row_, 0, kColumns);
  }
}

void Screen::Erase(int row, int from, int to) {
  const Cell blank = Blank();
  for (int column = from; column < to; ++column) Make(row, column) = blank;
}

void Screen::MoveTo(int row, int column) {
  row_ = std::clamp(row, 0, kMostRows - 1);
  column_ = std::clamp(column, 0, kColumns - 1);
  wrapPending_ = false;
  reached_ = std::max(reached_, row_ + 1);
}

Cell& Screen::Make(int row, int column) {
  const std::size_t needed = static_cast<std::size_t>(row + 1) * kColumns;
  if (cells_.size() < needed) cells_.resize(needed);
  return cells_[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)];
}

}  // namespace zelto::html
