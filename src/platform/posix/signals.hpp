// The signals that end or pause a run: the keyboard break, SIGTERM and SIGHUP
// from the system or the sysop, and the terminal's stop key.
#pragma once

namespace zelto::platform::signals {

// Installs the handlers. A signal that was ignored when the run started (as
// under nohup, or in a background job) stays ignored. A file-size limit makes
// a write fail (101) rather than kill the run, and a closed pipe makes a
// write fail with its own number.
void Start();

}  // namespace zelto::platform::signals

namespace zelto::platform::system {

// Just before the process ends by a signal of its own, a way out that
// passes through no EndProcess.
void BeforeEndBySignal();

}  // namespace zelto::platform::system
