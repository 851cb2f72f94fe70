#include <csetjmp>
#include <csignal>
#include <unistd.h>

#include "platform/ending.hpp"
#include "platform/in_process.hpp"

namespace zelto::platform {
namespace {

// Thrown at the end of a run and caught by RunToEnd, past every stage on
// the way.
struct RunEnded {
  int status;
};

// The keyboard break ends a run from its signal handler, where no exception
// may start: it jumps back instead. The stages keep nothing on the stack
// that has to be undone, which is what makes the jump safe.
sigjmp_buf gBreak;
volatile std::sig_atomic_t gRunning = 0;
volatile std::sig_atomic_t gBreakStatus = 0;

}  // namespace

void ending::End(int status) { throw RunEnded{status}; }

void ending::EndFromSignal(int status) {
  if (gRunning == 0) ::_exit(status);
  gRunning = 0;
  gBreakStatus = status;
  siglongjmp(gBreak, 1);
}

// A run ended by SIGTERM or SIGHUP takes the fuzzer with it, as it should:
// the signal was meant for the process.
void ending::BeforeEndBySignal() {}

int in_process::RunToEnd(void (*run)()) {
  if (sigsetjmp(gBreak, 1) != 0) return gBreakStatus;
  gRunning = 1;
  int status = 0;
  try {
    run();
  } catch (const RunEnded& ended) {
    status = ended.status;
  }
  gRunning = 0;
  return status;
}

}  // namespace zelto::platform
