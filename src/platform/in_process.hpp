// Runs in the process that asks for them, for the fuzzers: with the build's
// ending from ending_in_process.cpp, the end of a run (complete, failure
// stop, keyboard break) comes back here instead of ending the process.
#pragma once

namespace zelto::platform::in_process {

// Calls `run`, which ends the way the program does (process::Exit), and
// gives the exit status the process would have ended with.
int RunToEnd(void (*run)());

}  // namespace zelto::platform::in_process
