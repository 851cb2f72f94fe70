// The terminal harness: a program run on a pseudo-terminal of its own, every
// byte it sends to that terminal fed into a libvterm screen of 80 x 25 cells,
// and the cells read back as a person at the terminal would see them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace zelto::terminal {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// A colour as the screen holds it: the terminal's default, an index into
// its palette, or (for direct colour) 0xRRGGBB plus kRgb.
inline constexpr int kDefaultColour = -1;
inline constexpr int kRgb = 0x1000000;

struct Cell {
  std::string glyph;  // UTF-8; " " for an empty cell
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
};

struct CursorPosition {
  int column = 1;  // both counted from 1
  int row = 1;
};

class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Bytes as the terminal receives them; everything fed is also kept.
  void Feed(std::string_view bytes);
  const std::string& Bytes() const { return bytes_; }

  // Column and row counted from 1.
  Cell At(int column, int row) const;
  // The 80 cells of a row as text, trailing blanks dropped.
  std::string Row(int row) const;
  // The glyphs of columns [first, last] of a row, blanks kept.
  std::string Span(int row, int first, int last) const;
  CursorPosition Cursor() const;
  // How many rows have been pushed off the top.
  int Scrolled() const { return scrolled_; }

  // The whole screen, row numbers in front, for failure messages.
  std::string Dump() const;

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermState* state_;
  std::string bytes_;
  int scrolled_ = 0;
};

struct Launch {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::string directory;                 // working directory of the program
  std::vector<std::string> environment;  // "NAME=value" added to the test's own
  // Standard input: the terminal, or /dev/null.
  bool inputFromTerminal = true;
  // Standard output: the terminal, or this file (created or emptied).
  std::string outputFile;
  // Local modes taken off the terminal's cooked defaults, e.g. ECHO as by
  // "stty -echo".
  unsigned clearedLocalModes = 0;
  // Run as a job-control shell runs a command: in a process group of its own,
  // the terminal's foreground group, under a parent in the same session that
  // waits for it. Only then does the stop key stop it.
  bool asShellJob = false;
};

// One program on a new pseudo-terminal whose master end feeds `screen`.
// The terminal is the program's controlling terminal, its standard error and,
// as chosen, its standard input and output.
class Session {
 public:
  // A hang guard only: a program that has not ended by then is killed and
  // Wait() reports kHung.
  static constexpr std::chrono::seconds kHangGuard{60};
  static constexpr int kHung = -1000;

  Session(Screen& screen, const Launch& launch);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The program's own process (under its shell when run as a job).
  pid_t pid() const { return program_; }

  // Writes bytes to the master end, as if typed.
  void Type(std::string_view bytes);
  // Feeds output into the screen until `done` holds or the program has ended;
  // returns whether `done` held.
  bool PumpUntil(const std::function<bool()>& done);
  // Whether the program has a handler installed for `signal` (from /proc).
  bool Catches(int signal) const;
  // Whether the program waits in the kernel (state S in /proc).
  bool Sleeping() const;
  // Feeds all output until the program has ended and the terminal has no
  // writer left. The exit status, 128 + N after signal N, or kHung.
  int Wait();

 private:
  bool PumpOnce(int milliseconds);
  void Reap(bool block);

  Screen& screen_;
  int master_ = -1;
  pid_t pid_ = -1;      // the child this session waits for
  pid_t program_ = -1;  // the program itself
  bool exited_ = false;
  bool closed_ = false;
  int status_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace zelto::terminal
