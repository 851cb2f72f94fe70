// The console's break keys and its other ends of a run: Ctrl-C and
// Ctrl-Break, and the console window closed, a log-off or a shutdown.
// Windows handles them on a thread of its own while the run goes on: the
// handler waits for what system::Defer holds back, then stops the run's
// thread where it is.
#pragma once

namespace zelto::platform::breaks {

// Installs the console control handler. A process started with Ctrl-C
// turned off (as a new process group is) keeps it off.
void Start();

// Holds every break back for good: the run is ending and no break may come
// between.
void HoldForGood();

}  // namespace zelto::platform::breaks
