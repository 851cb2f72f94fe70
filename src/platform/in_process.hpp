// Runs inside a process that makes many of them: the end of a run
// (complete, failure stop, keyboard break) comes back here instead of
// ending the process.
#pragma once

namespace zelto::platform {

// Calls `run`, which ends the way the program does (process::Exit), and
// gives the exit status the process would have ended with. The run's
// stages keep nothing on the stack that must be undone, which is what
// makes the jump back safe; the signal mask is given back as it was.
int RunInProcess(void (*run)());

}  // namespace zelto::platform
