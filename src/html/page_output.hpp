// zelto-html's files, through zelto's own platform layer: the ANSI file
// only ever read, the page replaced whole as the bulletins are, and a
// failure reported as zelto reports one. The one file of zelto-html that
// speaks to the platform.
#pragma once

#include <string_view>

#include "html/ansi_file.hpp"

namespace zelto::html {

// The place of a failure: "Runtime error NNN at 0020:FFOO.", FF the file.
inline constexpr unsigned kStage = 0x0020;
inline constexpr int kAnsiFileNumber = 1;
inline constexpr int kPageNumber = 2;

// The process's start: the standard streams noted, the signals that end a
// run handled as zelto handles them.
void StartProcess();

// Reads the ANSI file at `path` ("-" standard input) through to its end
// into `reader`, and keeps it from being replaced by the page. A failure
// stops the program.
void ReadAnsiFileInto(const char* path, AnsiReader& reader);

// Replaces the page at `path` ("-" standard output) with `page`, whole; a
// failure stops the program and leaves the page as it was.
void ReplacePage(const char* path, std::string_view page);

// Ends the program with status 0.
[[noreturn]] void Finish();

// Writes `words` to standard error and ends with status 2: the usage.
[[noreturn]] void Refuse(std::string_view words, int status);

// Writes `text` to standard output and ends with status 0: --help, --version.
[[noreturn]] void Answer(std::string_view text);

}  // namespace zelto::html
