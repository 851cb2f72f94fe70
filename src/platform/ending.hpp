// The very end of the process, one implementation per build, chosen by the
// build: the shipped program ends at once; the coverage build writes its
// profile first; the build the fuzzers link goes back to them instead, so
// that one process can make thousands of runs.
#pragma once

namespace zelto::platform::ending {

// Ends the run with `status` as its exit status.
[[noreturn]] void End(int status);

// The same from a signal handler: only what is safe there.
[[noreturn]] void EndFromSignal(int status);

// Called by a signal handler just before the process ends by that signal
// itself, a way out that passes through no End.
void BeforeEndBySignal();

}  // namespace zelto::platform::ending
