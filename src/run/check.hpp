// --check: what tonight's run would do, found as the run finds it, with
// nothing written.
#pragma once

namespace zelto {

// The folder's lock tried and let go at once, zelto.cfg read, the user file
// opened and counted, every work file's name and each bulletin's path asked
// of the system as the run would make or replace them; then the answer on
// standard error and exit status 0, or the failure the run would stop with,
// its report, its words and its status.
[[noreturn]] void CheckSequence();

}  // namespace zelto
