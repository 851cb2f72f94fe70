// The process around the run: start-up, the standard streams, and the end.
#pragma once

#include <string_view>

namespace zelto::platform::process {

// Installs the signal handlers, holds the places of standard streams that
// were closed when the program started, so that no file opened later takes
// their descriptor and is mistaken for one, and opens the console.
void Start();

// Whether the standard stream with this descriptor (0 or 1) was open at start.
bool StandardStreamOpen(int fd);

// Writes text to standard output, unbuffered; failures are ignored, since
// this carries the failure report and nothing can be done about it.
void WriteStandardOutput(std::string_view text);

// Ends the process with `status`, leaving the terminal's attributes as they
// were before the run.
[[noreturn]] void Exit(int status);

// Back to the state before Start, as a fresh process has it, for a further
// run in the same process (the fuzzers'): the console closed, the folder
// unlocked, no file guarded.
void Reset();

}  // namespace zelto::platform::process
