// The console's bookkeeping, the same on every system: where the cursor is
// as the PC counts it, the wrap at column 80, whether the run has changed
// the console's colours, and what the ends of a run show; drawn through the
// console calls of the system's table (system_calls.def). Their errors are
// dropped: a console write cannot fail the run.
#include "platform/console.hpp"

#include "platform/deferred_signals.hpp"
#include "platform/run_state.hpp"
#include "platform/system.hpp"

namespace zelto::platform::console {
namespace {

struct Screen {
  system::Handle console{};         // the console, when open
  bool open = false;                // whether the run has a console to show on
  system::ConsoleAtStart before{};  // what the system gives back of it
  bool attributeSet = false;        // whether the run has changed the console's colours
  std::uint8_t attribute = 0;       // the attribute set last, valid when attributeSet
  int column = 1;                   // where the next character lands, as the PC counts it

  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() {
    if (open) (void)system::call::close(console);
  }
};
PerRun<Screen> gScreen;

// The screen of a run, for the ends of a run by a signal: nullptr when no
// run has opened a console.
Screen* OpenScreen() {
  Screen* screen = gScreen.IfUsed();
  return screen != nullptr && screen->open ? screen : nullptr;
}

void GiveColoursBack(Screen& screen) {
  if (screen.attributeSet) (void)system::call::consoleOwnAttributes(screen.console, screen.before);
  screen.attributeSet = false;
}

void EndLine(Screen& screen) {
  (void)system::call::consoleLineEnd(screen.console);
  screen.column = 1;
}

void Flush(Screen& screen) { (void)system::call::consoleFlush(screen.console); }

// One console operation: the run-ending signals wait until it is done, so
// that "^C" or the console's own colours never land inside it, and it
// reaches the console whole, in one write where the system keeps it back.
class Drawing {
 public:
  Drawing() = default;
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  ~Drawing() { Flush(*gScreen); }

 private:
  SignalsDeferred deferred_;
};

void Place(Screen& screen, int column, int row) {
  (void)system::call::consolePlace(screen.console, column, row);
  screen.column = column;
}

void Put(Screen& screen, std::string_view text) {
  while (!text.empty()) {
    // The glyphs up to the end of the row.
    const std::size_t room = screen.column < kColumns ? static_cast<std::size_t>(kColumns - screen.column) + 1 : 1;
    const std::size_t count = room < text.size() ? room : text.size();
    (void)system::call::consoleWrite(screen.console, reinterpret_cast<const unsigned char*>(text.data()), count);
    text.remove_prefix(count);
    screen.column += static_cast<int>(count);
    if (screen.column <= kColumns) continue;
    // The PC moves the cursor to the next row as soon as column 80 is
    // written; a terminal waits for the next character, and a console
    // wider than the PC's screen would go on in the same row. Wrap at once,
    // so that a line end after a full row leaves a blank row as on the PC.
    bool wrapped = false;
    if (system::call::consoleWrapped(screen.console, wrapped) != 0 || !wrapped)
      (void)system::call::consoleLineEnd(screen.console);
    screen.column = 1;
  }
}

}  // namespace

void Start() { gScreen->open = system::call::consoleOpen(gScreen->console, gScreen->before) == 0; }

bool Present() { return gScreen->open; }

// Without a console there is nothing to show, and nothing is remembered.
void SetAttribute(std::uint8_t attribute) {
  if (!Present()) return;
  Drawing drawing;
  gScreen->attribute = attribute;
  gScreen->attributeSet = true;
  (void)system::call::consoleAttribute(gScreen->console, attribute);
}

void Write(std::string_view text) {
  if (!Present()) return;
  Drawing drawing;
  Put(*gScreen, text);
}

void WriteAt(int column, int row, std::string_view text) {
  if (!Present()) return;
  Drawing drawing;
  Place(*gScreen, column, row);
  Put(*gScreen, text);
}

void LineEnd() {
  if (Present()) {
    Drawing drawing;
    EndLine(*gScreen);
  }
  gScreen->column = 1;
}

void Clear() {
  if (Present()) {
    Drawing drawing;
    (void)system::call::consoleClear(gScreen->console);
  }
  gScreen->column = 1;
}

void PlaceCursor(int column, int row) {
  if (!Present()) return;
  Drawing drawing;
  Place(*gScreen, column, row);
}

void Restore() {
  if (!Present()) return;
  Drawing drawing;
  GiveColoursBack(*gScreen);
}

// A Ctrl-C typed at the console may have been shown as "^C" by the console
// itself; a break sent by another process has not.
void ShowBreak(bool fromTerminal) {
  Screen* screen = OpenScreen();
  if (screen == nullptr) return;
  bool echoed = false;
  if (fromTerminal && system::call::consoleEchoed(screen->console, echoed) != 0) echoed = false;
  constexpr unsigned char kBreak[] = {'^', 'C'};
  if (!echoed) (void)system::call::consoleWrite(screen->console, kBreak, sizeof kBreak);
  EndLine(*screen);
  GiveColoursBack(*screen);
  Flush(*screen);
}

void ShowEnd() {
  Screen* screen = OpenScreen();
  if (screen == nullptr) return;
  // The shell's prompt that follows starts on a row of its own.
  if (screen->column != 1) EndLine(*screen);
  GiveColoursBack(*screen);
  Flush(*screen);
}

// The console's own colours while the run is stopped by the terminal's stop
// key, and the run's again when it goes on.
void Suspend() {
  Screen* screen = OpenScreen();
  if (screen == nullptr || !screen->attributeSet) return;
  (void)system::call::consoleOwnAttributes(screen->console, screen->before);
  Flush(*screen);
}

void Resume() {
  Screen* screen = OpenScreen();
  if (screen == nullptr || !screen->attributeSet) return;
  (void)system::call::consoleAttribute(screen->console, screen->attribute);
  Flush(*screen);
}

bool ShowsOn(int number) {
  bool shows = false;
  return Present() && system::call::consoleShows(system::StandardStream(number), shows) == 0 && shows;
}

void EndRow() {
  if (gScreen->column != 1) LineEnd();
}

}  // namespace zelto::platform::console
