// The signals that end or pause a run: the keyboard break, SIGTERM and SIGHUP
// from the system or the sysop, and the terminal's stop key.
#pragma once

#include <csignal>

namespace zelto::platform::signals {

// Installs the handlers. A signal that was ignored when the run started (as
// under nohup, or in a background job) stays ignored. A file-size limit makes
// a write fail (101) rather than kill the run, and a closed pipe makes a
// write fail with its own number.
void Start();

// Holds the run-ending and stopping signals back for as long as it lives, so
// that a console write or a buffer going to disk is never cut in two by them.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t before_;
};

}  // namespace zelto::platform::signals
