// The process around the run: start-up, the standard streams, and the end.
#pragma once

#include <string_view>

namespace zelto::platform::process {

// Starts a run from a fresh start (platform/run_state.hpp): takes note of
// the standard streams that were closed when the program started, so that
// no file opened later takes their place and is mistaken for one, installs
// the handlers of the signals that end or stop a run, and opens the console.
void Start();

// Whether standard stream 0, 1 or 2 was open at start.
bool StandardStreamOpen(int number);

// Writes text to standard output, unbuffered. Whether all of it was
// written: the failure report ignores that, since nothing can be done
// about it.
bool WriteStandardOutput(std::string_view text);

// Writes a line to standard error, unbuffered; failures are ignored, and a
// standard error closed at start is left alone, so that the line never
// changes how a run ends. On the console's own terminal the line gets a row
// of its own, in the terminal's own colours.
void WriteStandardError(std::string_view line);

// Ends the run with `status`, leaving the terminal's attributes as they
// were before it.
[[noreturn]] void Exit(int status);

}  // namespace zelto::platform::process
