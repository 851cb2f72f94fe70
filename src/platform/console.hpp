// The console: the sysop's colour text screen, reached as the controlling
// terminal and never through standard output. Without a terminal (cron, CI)
// console text is dropped; console writes cannot fail.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelto::platform::console {

inline constexpr int kColumns = 80;

// Opens the terminal.
void Start();

// Whether there is a terminal to show the run on.
bool Present();

// Sets the PC text attribute for the text that follows: bits 0-3 foreground
// (bit 3 bright), bits 4-6 background, bit 7 blink.
void SetAttribute(std::uint8_t attribute);

// Writes code page 437 text at the cursor, shown at once. Text that reaches
// past column 80 continues at column 1 of the next row.
void Write(std::string_view text);
void LineEnd();

// Fills the screen with spaces in the current attribute; cursor to column 1, row 1.
void Clear();

// Column and row counted from 1.
void PlaceCursor(int column, int row);
// The cursor placed and the text written there, as one update of the screen.
void WriteAt(int column, int row, std::string_view text);

// Gives the terminal back its own attributes. Called on every way out.
void Restore();

// The ends of a run by a signal, safe to call from its handler: "^C" and a
// line end for the keyboard break (the "^C" left out when the terminal has
// echoed it already), the terminal's attributes back for any other.
void ShowBreak(bool fromTerminal);
void ShowEnd();

// The terminal's own attributes while the run is stopped, and the run's
// attribute again when it goes on.
void Suspend();
void Resume();

// Whether standard stream `number` (1 or 2) writes to the console's terminal.
bool ShowsOn(int number);

// Ends the row the console text left open, if any.
void EndRow();

}  // namespace zelto::platform::console
