#include "platform/console.hpp"

#include "platform/cp437.hpp"
#include "platform/windows/breaks.hpp"
#include "platform/windows/win32.hpp"

namespace zelto::platform::console {
namespace {

HANDLE gConsole = INVALID_HANDLE_VALUE;  // the console's screen, or none
WORD gOwnAttributes = 0x07;               // the console's colours when the run started
bool gAttributeSet = false;               // whether the run has changed them
int gColumn = 1;                          // where the next character lands, as the PC counts it
std::uint8_t gAttribute = 0;              // the attribute set last, valid when gAttributeSet

// Writes UTF-16 text to the console, whole; errors are dropped, since a
// console write cannot fail the run.
void Emit(const wchar_t* text, DWORD length) {
  if (gConsole == INVALID_HANDLE_VALUE) return;
  while (length > 0) {
    DWORD done = 0;
    if (!::WriteConsoleW(gConsole, text, length, &done, nullptr) || done == 0) return;
    text += done;
    length -= done;
  }
}

void RestoreColours() {
  if (gAttributeSet) ::SetConsoleTextAttribute(gConsole, gOwnAttributes);
  gAttributeSet = false;
}

// The console's cursor has moved to the next row by itself when the row
// that was just filled is as wide as the PC's.
bool WrappedAlready() {
  CONSOLE_SCREEN_BUFFER_INFO info {};
  return ::GetConsoleScreenBufferInfo(gConsole, &info) && info.dwCursorPosition.X == 0;
}

}  // namespace

// The console of the run's window, even when standard output is redirected;
// a run without one (a scheduled task, a service) shows nothing.
void Start() {
  gConsole = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info {};
  if (gConsole != INVALID_HANDLE_VALUE && !::GetConsoleScreenBufferInfo(gConsole, &info)) {
    ::CloseHandle(gConsole);
    gConsole = INVALID_HANDLE_VALUE;
  }
  if (gConsole != INVALID_HANDLE_VALUE) gOwnAttributes = info.wAttributes;
}

bool Present() { return gConsole != INVALID_HANDLE_VALUE; }

// The PC's attribute byte is the console's own: blue, green, red and
// intensity in the low four bits, the background in the high four.
void SetAttribute(std::uint8_t attribute) {
  gAttribute = attribute;
  gAttributeSet = true;
  if (gConsole == INVALID_HANDLE_VALUE) return;
  breaks::Hold hold;
  ::SetConsoleTextAttribute(gConsole, attribute);
}

void Write(std::string_view text) {
  if (gConsole == INVALID_HANDLE_VALUE) return;
  breaks::Hold hold;
  wchar_t out[256];
  DWORD used = 0;
  for (char c : text) {
    // Code page 437 shown as such, whatever the console's code page.
    out[used++] = static_cast<wchar_t>(cp437::ToUnicode(static_cast<unsigned char>(c)));
    bool rowFull = ++gColumn > kColumns;
    if (used == sizeof out / sizeof out[0] || rowFull) {
      Emit(out, used);
      used = 0;
    }
    if (rowFull) {
      // A console wider than the PC's screen would go on in the same row.
      if (!WrappedAlready()) Emit(L"\r\n", 2);
      gColumn = 1;
    }
  }
  Emit(out, used);
}

void LineEnd() {
  breaks::Hold hold;
  Emit(L"\r\n", 2);
  gColumn = 1;
}

void Clear() {
  gColumn = 1;
  CONSOLE_SCREEN_BUFFER_INFO info {};
  if (gConsole == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(gConsole, &info)) return;
  breaks::Hold hold;
  WORD attribute = gAttributeSet ? gAttribute : info.wAttributes;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(gConsole, L' ', cells, {0, 0}, &done);
  ::FillConsoleOutputAttribute(gConsole, attribute, cells, {0, 0}, &done);
  // Row 1 is the top of the window, and the window at the top of the buffer.
  SMALL_RECT window = {0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
  ::SetConsoleWindowInfo(gConsole, TRUE, &window);
  ::SetConsoleCursorPosition(gConsole, {0, 0});
}

void PlaceCursor(int column, int row) {
  gColumn = column;
  if (gConsole == INVALID_HANDLE_VALUE) return;
  breaks::Hold hold;
  ::SetConsoleCursorPosition(gConsole, {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void Restore() {
  if (gConsole == INVALID_HANDLE_VALUE) return;
  breaks::Hold hold;
  RestoreColours();
}

// Called by the break handler, which holds the console already. Windows
// echoes no "^C" of its own.
void ShowBreak(bool) {
  Emit(L"^C\r\n", 4);
  if (gConsole != INVALID_HANDLE_VALUE) RestoreColours();
}

void ShowEnd() {
  if (gColumn != 1) Emit(L"\r\n", 2);
  if (gConsole != INVALID_HANDLE_VALUE) RestoreColours();
}

// Windows has no stop key: a run is never stopped and continued.
void Suspend() {}
void Resume() {}

// A standard stream that is a console handle writes to the run's console:
// a process has one console at most.
bool ShowsOn(int fd) {
  if (gConsole == INVALID_HANDLE_VALUE || fd < 0 || fd > 2) return false;
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(kStreams[fd]), &mode) != 0;
}

void EndRow() {
  if (gColumn != 1) LineEnd();
}

}  // namespace zelto::platform::console
