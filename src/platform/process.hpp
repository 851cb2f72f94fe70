// The process around the run: start-up, the standard streams, and the end.
#pragma once

#include <string_view>

namespace zelto::platform::process {

// Installs the signal handlers, holds the places of standard streams that
// were closed when the program started, so that no file opened later takes
// their descriptor and is mistaken for one, and opens the console.
void Start();

// Whether the standard stream with this descriptor (0, 1 or 2) was open at start.
bool StandardStreamOpen(int fd);

// Writes text to standard output, unbuffered. Whether all of it was written:
// the failure report ignores that, since nothing can be done about it.
bool WriteStandardOutput(std::string_view text);

// Writes a line to standard error, unbuffered; failures are ignored, and a
// standard error closed at start is left alone, so that the line never
// changes how a run ends. On the console's own terminal the line gets a row
// of its own, in the terminal's own colours.
void WriteStandardError(std::string_view line);

// Ends the process with `status`, leaving the terminal's attributes as they
// were before the run.
[[noreturn]] void Exit(int status);

// Back to the state before Start, as a fresh process has it, for a further
// run in the same process (the fuzzers'): the console closed, the folder
// unlocked, no file guarded.
void Reset();

}  // namespace zelto::platform::process
