#include "platform/console.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/cp437.hpp"
#include "platform/decimal.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/run_state.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform::console {
namespace {

constexpr char kReset[] = "\x1b[0m";

struct Screen {
  int terminal = -1;          // the controlling terminal, or -1 when there is none
  bool attributeSet = false;  // whether the run has changed the terminal's colours
  int column = 1;             // where the next character lands, as the PC counts it
  std::uint8_t attribute = 0; // the attribute set last, valid when attributeSet

  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() {
    if (terminal >= 0) ::close(terminal);
  }
};
PerRun<Screen> gScreen;

// Writes bytes to the terminal, whole; errors are dropped, since a console
// write cannot fail the run. Safe to call from the signal handler.
void Emit(const char* bytes, std::size_t length) {
  if (gScreen->terminal >= 0) (void)WriteAll(gScreen->terminal, bytes, length);
}

// A console write with the run-ending signals deferred until it is done, so
// that "^C" or the terminal's own colours never land inside a half-written
// colour sequence.
void Show(const char* bytes, std::size_t length) {
  if (gScreen->terminal < 0) return;
  SignalsDeferred deferred;
  Emit(bytes, length);
}

// PC colour numbers in the order blue-green-red; ECMA-48 counts red-green-blue.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

void Start() { gScreen->terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); }

bool Present() { return gScreen->terminal >= 0; }

namespace {

// The SGR sequence of a PC attribute.
std::string_view SgrFor(std::uint8_t attribute, char (&buffer)[32]) {
  int foreground = attribute & 0x07;
  bool bright = (attribute & 0x08) != 0;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & 0x80) != 0;
  char* out = buffer;
  auto put = [&out](const char* text) {
    while (*text != '\0') *out++ = *text++;
  };
  put("\x1b[0;");
  *out++ = bright ? '9' : '3';
  *out++ = kAnsiColour[foreground];
  put(";4");
  *out++ = kAnsiColour[background];
  if (blink) put(";5");
  *out++ = 'm';
  return {buffer, static_cast<std::size_t>(out - buffer)};
}

}  // namespace

// Without a terminal there is nothing to show, and nothing is formatted.
void SetAttribute(std::uint8_t attribute) {
  if (gScreen->terminal < 0) return;
  char buffer[32];
  std::string_view sgr = SgrFor(attribute, buffer);
  gScreen->attribute = attribute;
  gScreen->attributeSet = true;
  Show(sgr.data(), sgr.size());
}

void Write(std::string_view text) {
  if (gScreen->terminal < 0) return;
  // UTF-8 is at most 3 bytes a glyph here, plus a forced wrap.
  char out[512];
  std::size_t used = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (used + 8 > sizeof out) {
      Show(out, used);
      used = 0;
    }
    used += cp437::ToUtf8(byte, out + used);
    // The PC moves the cursor to the next row as soon as column 80 is
    // written; a terminal waits for the next character. Wrap at once, so
    // that a line end after a full row leaves a blank row as on the PC.
    if (++gScreen->column > kColumns) {
      out[used++] = '\r';
      out[used++] = '\n';
      gScreen->column = 1;
    }
  }
  Show(out, used);
}

void LineEnd() {
  Show("\r\n", 2);
  gScreen->column = 1;
}

void Clear() {
  Show("\x1b[H\x1b[2J", 7);
  gScreen->column = 1;
}

void PlaceCursor(int column, int row) {
  if (gScreen->terminal < 0) return;
  char buffer[32];
  char* out = buffer;
  *out++ = '\x1b';
  *out++ = '[';
  out = PutDecimal(out, row > 0 ? static_cast<std::uint64_t>(row) : 0);
  *out++ = ';';
  out = PutDecimal(out, column > 0 ? static_cast<std::uint64_t>(column) : 0);
  *out++ = 'H';
  Show(buffer, static_cast<std::size_t>(out - buffer));
  gScreen->column = column;
}

void Restore() {
  if (gScreen->attributeSet) Show(kReset, sizeof kReset - 1);
  gScreen->attributeSet = false;
}

void ShowBreak(bool fromTerminal) {
  // A Ctrl-C typed at the terminal has been echoed as "^C" by the terminal
  // driver already when it echoes control characters; a break sent by
  // another process has not.
  bool echoed = false;
  termios modes {};
#ifdef ECHOCTL  // not POSIX, though Linux, the BSDs and macOS all have it
  if (fromTerminal && gScreen->terminal >= 0 && ::tcgetattr(gScreen->terminal, &modes) == 0)
    echoed = (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ECHOCTL) != 0;
#else
  (void)fromTerminal;
  (void)modes;
#endif
  if (!echoed) Emit("^C", 2);
  Emit("\r\n", 2);
  if (gScreen->attributeSet) Emit(kReset, sizeof kReset - 1);
  gScreen->attributeSet = false;
}

void ShowEnd() {
  // The shell's prompt that follows starts on a row of its own.
  if (gScreen->column != 1) Emit("\r\n", 2);
  if (gScreen->attributeSet) Emit(kReset, sizeof kReset - 1);
  gScreen->attributeSet = false;
}

void Suspend() {
  if (gScreen->attributeSet) Emit(kReset, sizeof kReset - 1);
}

void Resume() {
  if (!gScreen->attributeSet) return;
  char buffer[32];
  std::string_view sgr = SgrFor(gScreen->attribute, buffer);
  Emit(sgr.data(), sgr.size());
}

bool ShowsOn(int fd) {
  // The console is the controlling terminal, and only that terminal knows
  // this process's session.
  return gScreen->terminal >= 0 && ::tcgetsid(fd) == ::getsid(0);
}

void EndRow() {
  if (gScreen->column != 1) LineEnd();
}

}  // namespace zelto::platform::console
