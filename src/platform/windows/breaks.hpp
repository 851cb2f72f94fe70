// The console's break keys and its other ends of a run: Ctrl-C and
// Ctrl-Break, and the console window closed, a log-off or a shutdown.
#pragma once

namespace zelto::platform::breaks {

// Installs the console control handler. A process started with Ctrl-C
// turned off (as a new process group is) keeps it off.
void Start();

// Holds a break back for as long as it lives, so that a console write or a
// buffer going to disk is never cut in two by it. Windows handles a break
// on a thread of its own while the run goes on: the handler waits for the
// hold, then stops the run's thread where it is.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// Takes the hold for good: the run is ending and no break may come between.
void HoldForGood();

}  // namespace zelto::platform::breaks
