#include "platform/ending.hpp"

#include "platform/system.hpp"

namespace zelto::platform::ending {

std::jmp_buf* gRebound = nullptr;
volatile int gReboundStatus = 0;

void End(int status) {
  if (gRebound != nullptr) {
    gReboundStatus = status;
    std::longjmp(*gRebound, 1);
  }
  (void)system::call::endProcess(status);
  __builtin_trap();  // the system's end never comes back
}

}  // namespace zelto::platform::ending
