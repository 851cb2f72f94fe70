#include "platform/folder_lock.hpp"

#include "platform/fault.hpp"
#include "platform/process.hpp"
#include "platform/run_state.hpp"
#include "platform/system.hpp"

namespace zelto::platform {
namespace {

struct Lock {
  bool held = false;
  system::Handle handle{};

  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() {
    if (held) (void)system::Calls().close(handle);
  }
};
PerRun<Lock> gLock;

// How often a waiting run asks again.
constexpr unsigned kStepMilliseconds = 100;

}  // namespace

Outcome LockCurrentFolder() {
  if (gLock->held) return Outcome::Ok();
  const unsigned patience = fault::LockPatienceSeconds() * 1000;
  for (unsigned waited = 0;; waited += kStepMilliseconds) {
    const int error = system::Retry(system::Calls().lockFolder, gLock->handle);
    if (error == 0) {
      gLock->held = true;
      return Outcome::Ok();
    }
    if (!system::Busy(error)) return Outcome::Ok();
    // A run stopped by the sysop, or one that hangs on a dead network
    // share, holds the lock for as long as it is there: the nightly run
    // says what it waits for, and does not wait for ever.
    if (waited == 0)
      process::WriteStandardError(
          "zelto: waiting for another run in this folder, which holds its lock, to end; at most 60 seconds\n");
    if (waited >= patience) return {kLockViolation, Op::kOpen, kCauseLocked};
    system::Pause(kStepMilliseconds);
  }
}

}  // namespace zelto::platform
