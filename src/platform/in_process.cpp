#include "platform/in_process.hpp"

#include <csetjmp>

#include "platform/ending.hpp"
#include "platform/system.hpp"

namespace zelto::platform {

int RunInProcess(void (*run)()) {
  system::DeferredSignals mask;
  (void)system::call::defer(mask);
  (void)system::call::allow(mask);
  std::jmp_buf back;
  ending::gRebound = &back;
  int status = 0;
  if (setjmp(back) == 0) {
    run();
  } else {
    status = ending::gReboundStatus;
  }
  ending::gRebound = nullptr;
  // A run ended from a signal handler left that signal, and those the
  // handler defers, blocked.
  (void)system::call::allow(mask);
  return status;
}

}  // namespace zelto::platform
