#include "platform/console.hpp"

#include <memory>

#include "platform/cp437.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/run_state.hpp"
#include "platform/system.hpp"

namespace zelto::platform::console {
namespace {

// The console's screen, let go of when the run's state is made anew.
struct CloseConsole {
  void operator()(void* console) const { ::CloseHandle(console); }
};

struct Screen {
  std::unique_ptr<void, CloseConsole> console;  // the console's screen, or none
  WORD ownAttributes = 0x07;                     // the console's colours when the run started
  std::uint8_t attribute = 0;                    // the attribute set last, valid when attributeSet
  bool attributeSet = false;                     // whether the run has changed them
  int column = 1;                                // where the next character lands, as the PC counts it
};
PerRun<Screen> gScreen;

HANDLE Console() { return gScreen->console.get(); }

// Writes UTF-16 text to the console, whole; errors are dropped, since a
// console write cannot fail the run.
void Emit(const wchar_t* text, DWORD length) {
  if (Console() == nullptr) return;
  while (length > 0) {
    DWORD done = 0;
    if (!::WriteConsoleW(Console(), text, length, &done, nullptr) || done == 0) return;
    text += done;
    length -= done;
  }
}

void RestoreColours() {
  if (gScreen->attributeSet) ::SetConsoleTextAttribute(Console(), gScreen->ownAttributes);
  gScreen->attributeSet = false;
}

// The console's cursor has moved to the next row by itself when the row
// that was just filled is as wide as the PC's.
bool WrappedAlready() {
  CONSOLE_SCREEN_BUFFER_INFO info {};
  return ::GetConsoleScreenBufferInfo(Console(), &info) && info.dwCursorPosition.X == 0;
}

}  // namespace

// The console of the run's window, even when standard output is redirected;
// a run without one (a scheduled task, a service) shows nothing.
void Start() {
  HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  CONSOLE_SCREEN_BUFFER_INFO info {};
  if (!::GetConsoleScreenBufferInfo(console, &info)) {
    ::CloseHandle(console);
    return;
  }
  gScreen->console.reset(console);
  gScreen->ownAttributes = info.wAttributes;
}

bool Present() { return Console() != nullptr; }

// The PC's attribute byte is the console's own: blue, green, red and
// intensity in the low four bits, the background in the high four.
void SetAttribute(std::uint8_t attribute) {
  gScreen->attribute = attribute;
  gScreen->attributeSet = true;
  if (Console() == nullptr) return;
  SignalsDeferred deferred;
  ::SetConsoleTextAttribute(Console(), attribute);
}

void Write(std::string_view text) {
  if (Console() == nullptr) return;
  SignalsDeferred deferred;
  wchar_t out[256];
  DWORD used = 0;
  for (char c : text) {
    // Code page 437 shown as such, whatever the console's code page.
    out[used++] = static_cast<wchar_t>(cp437::ToUnicode(static_cast<unsigned char>(c)));
    bool rowFull = ++gScreen->column > kColumns;
    if (used == sizeof out / sizeof out[0] || rowFull) {
      Emit(out, used);
      used = 0;
    }
    if (rowFull) {
      // A console wider than the PC's screen would go on in the same row.
      if (!WrappedAlready()) Emit(L"\r\n", 2);
      gScreen->column = 1;
    }
  }
  Emit(out, used);
}

void LineEnd() {
  SignalsDeferred deferred;
  Emit(L"\r\n", 2);
  gScreen->column = 1;
}

void Clear() {
  gScreen->column = 1;
  CONSOLE_SCREEN_BUFFER_INFO info {};
  if (Console() == nullptr || !::GetConsoleScreenBufferInfo(Console(), &info)) return;
  SignalsDeferred deferred;
  WORD attribute = gScreen->attributeSet ? gScreen->attribute : info.wAttributes;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(Console(), L' ', cells, {0, 0}, &done);
  ::FillConsoleOutputAttribute(Console(), attribute, cells, {0, 0}, &done);
  // Row 1 is the top of the window, and the window at the top of the buffer.
  SMALL_RECT window = {0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
  ::SetConsoleWindowInfo(Console(), TRUE, &window);
  ::SetConsoleCursorPosition(Console(), {0, 0});
}

void PlaceCursor(int column, int row) {
  gScreen->column = column;
  if (Console() == nullptr) return;
  SignalsDeferred deferred;
  ::SetConsoleCursorPosition(Console(), {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void Restore() {
  if (Console() == nullptr) return;
  SignalsDeferred deferred;
  RestoreColours();
}

// Called by the break handler, which holds the console already. Windows
// echoes no "^C" of its own.
void ShowBreak(bool) {
  Emit(L"^C\r\n", 4);
  if (Console() != nullptr) RestoreColours();
}

void ShowEnd() {
  if (gScreen->column != 1) Emit(L"\r\n", 2);
  if (Console() != nullptr) RestoreColours();
}

// Windows has no stop key: a run is never stopped and continued.
void Suspend() {}
void Resume() {}

// A standard stream that is a console handle writes to the run's console:
// a process has one console at most.
bool ShowsOn(int number) {
  if (Console() == nullptr || number < 0 || number > 2) return false;
  DWORD mode = 0;
  return ::GetConsoleMode(system::StandardStream(number), &mode) != 0;
}

void EndRow() {
  if (gScreen->column != 1) LineEnd();
}

}  // namespace zelto::platform::console
