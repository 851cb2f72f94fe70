#include "platform/console.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/cp437.hpp"
#include "platform/decimal.hpp"
#include "platform/posix/signals.hpp"

namespace zelto::platform::console {
namespace {

constexpr char kReset[] = "\x1b[0m";

int gTerminal = -1;            // the controlling terminal, or -1 when there is none
bool gAttributeSet = false;    // whether the run has changed the terminal's colours
int gColumn = 1;               // where the next character lands, as the PC counts it
std::uint8_t gAttribute = 0;   // the attribute set last, valid when gAttributeSet

// Writes bytes to the terminal, whole; errors are dropped, since a console
// write cannot fail the run. Safe to call from the signal handler.
void Emit(const char* bytes, std::size_t length) {
  if (gTerminal < 0) return;
  while (length > 0) {
    ssize_t done = ::write(gTerminal, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
}

// A console write with the run-ending signals held back until it is done, so
// that "^C" or the terminal's own colours never land inside a half-written
// colour sequence.
void Show(const char* bytes, std::size_t length) {
  if (gTerminal < 0) return;
  signals::Hold hold;
  Emit(bytes, length);
}

// PC colour numbers in the order blue-green-red; ECMA-48 counts red-green-blue.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

void Start() { gTerminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); }

bool Present() { return gTerminal >= 0; }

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

// Without a terminal there is nothing to show, and nothing is formatted.
void SetAttribute(std::uint8_t attribute) {
  if (gTerminal < 0) return;
  char buffer[32];
  std::string_view sgr = SgrFor(attribute, buffer);
  gAttribute = attribute;
  gAttributeSet = true;
  Show(sgr.data(), sgr.size());
}

void Write(std::string_view text) {
  if (gTerminal < 0) return;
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
    if (++gColumn > kColumns) {
      out[used++] = '\r';
      out[used++] = '\n';
      gColumn = 1;
    }
  }
  Show(out, used);
}

void LineEnd() {
  Show("\r\n", 2);
  gColumn = 1;
}

void Clear() {
  Show("\x1b[H\x1b[2J", 7);
  gColumn = 1;
}

void PlaceCursor(int column, int row) {
  if (gTerminal < 0) return;
  char buffer[32];
  char* out = buffer;
  *out++ = '\x1b';
  *out++ = '[';
  out = PutDecimal(out, row > 0 ? static_cast<unsigned long>(row) : 0);
  *out++ = ';';
  out = PutDecimal(out, column > 0 ? static_cast<unsigned long>(column) : 0);
  *out++ = 'H';
  Show(buffer, static_cast<std::size_t>(out - buffer));
  gColumn = column;
}

void Restore() {
  if (gAttributeSet) Show(kReset, sizeof kReset - 1);
  gAttributeSet = false;
}

void Reset() {
  if (gTerminal >= 0) ::close(gTerminal);
  gTerminal = -1;
  gAttributeSet = false;
  gColumn = 1;
  gAttribute = 0;
}

void ShowBreak(bool fromTerminal) {
  // A Ctrl-C typed at the terminal has been echoed as "^C" by the terminal
  // driver already when it echoes control characters; a break sent by
  // another process has not.
  bool echoed = false;
  termios modes {};
#ifdef ECHOCTL  // not POSIX, though Linux, the BSDs and macOS all have it
  if (fromTerminal && gTerminal >= 0 && ::tcgetattr(gTerminal, &modes) == 0)
    echoed = (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ECHOCTL) != 0;
#else
  (void)fromTerminal;
  (void)modes;
#endif
  if (!echoed) Emit("^C", 2);
  Emit("\r\n", 2);
  if (gAttributeSet) Emit(kReset, sizeof kReset - 1);
  gAttributeSet = false;
}

void ShowEnd() {
  // The shell's prompt that follows starts on a row of its own.
  if (gColumn != 1) Emit("\r\n", 2);
  if (gAttributeSet) Emit(kReset, sizeof kReset - 1);
  gAttributeSet = false;
}

void Suspend() {
  if (gAttributeSet) Emit(kReset, sizeof kReset - 1);
}

void Resume() {
  if (!gAttributeSet) return;
  char buffer[32];
  std::string_view sgr = SgrFor(gAttribute, buffer);
  Emit(sgr.data(), sgr.size());
}

bool ShowsOn(int fd) {
  // The console is the controlling terminal, and only that terminal knows
  // this process's session.
  return gTerminal >= 0 && ::tcgetsid(fd) == ::getsid(0);
}

void EndRow() {
  if (gColumn != 1) LineEnd();
}

}  // namespace zelto::platform::console
