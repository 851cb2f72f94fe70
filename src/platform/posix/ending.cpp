#include "platform/ending.hpp"

#include <unistd.h>

namespace zelto::platform::ending {

// _exit, never exit: the run holds nothing the C library should flush, and
// no handler registered by anyone else gets to run after a failure stop.
void End(int status) { ::_exit(status); }

void EndFromSignal(int status) { ::_exit(status); }

void BeforeEndBySignal() {}

}  // namespace zelto::platform::ending
