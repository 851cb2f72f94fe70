// The coverage build's end: _exit skips the exit handler that would write
// the profile, so the profile is written here, on every way out.
#include "platform/ending.hpp"

#include <unistd.h>

extern "C" int __llvm_profile_write_file(void);

namespace zelto::platform::ending {

void End(int status) {
  (void)__llvm_profile_write_file();
  ::_exit(status);
}

// Writing the profile is not safe in a signal handler in general; the
// coverage build takes that risk so that the keyboard break is counted too.
void EndFromSignal(int status) { End(status); }

void BeforeEndBySignal() { (void)__llvm_profile_write_file(); }

}  // namespace zelto::platform::ending
