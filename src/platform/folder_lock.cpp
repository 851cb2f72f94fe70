#include "platform/folder_lock.hpp"

#include "platform/process.hpp"
#include "platform/run_state.hpp"
#include "platform/system.hpp"

namespace zelto::platform {
namespace {

struct Lock {
  bool held = false;
  bool own = false;  // held through `handle`, not through one the run was given
  system::Handle handle{};

  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() {
    if (own) (void)system::call::close(handle);
  }
};
PerRun<Lock> gLock;

// Whether the program that started the run locked the folder for it
// (`flock -n . zelto`): a handle the run was given open, of the file that
// the lock is held through, and one that it may lock too, as only the
// holder of the lock may. The lock is then the run's already.
bool Given(const system::Identity& through) {
  for (int number = 3; number < system::kGivenHandles; ++number) {
    system::Handle given{};
    system::Facts facts;
    if (!system::GivenHandle(number, given) || system::call::facts(given, facts) != 0) continue;
    if (facts.identity == through && system::call::lockFile(given) == 0) return true;
  }
  return false;
}

// How often a waiting run asks again.
constexpr unsigned kStepMilliseconds = 100;
// How long it waits at most: a minute of pauses.
constexpr unsigned kPatienceMilliseconds = 60 * 1000;

}  // namespace

Outcome LockCurrentFolder() {
  if (gLock->held) return Outcome::Ok();
  for (unsigned waited = 0;; waited += kStepMilliseconds) {
    system::Identity through{};
    const int error = system::call::lockFolder(gLock->handle, through);
    // A lock the run was given is there at its first try.
    if (error == 0 || (waited == 0 && system::Busy(error) && Given(through))) {
      gLock->held = true;
      gLock->own = error == 0;
      return Outcome::Ok();
    }
    if (!system::Busy(error)) return Outcome::Ok();
    // A run stopped by the sysop, or one that hangs on a dead network
    // share, holds the lock for as long as it is there: the nightly run
    // says what it waits for, and does not wait for ever.
    if (waited == 0)
      process::WriteStandardError(
          "zelto: waiting for another run in this folder, which holds its lock, to end; at most 60 seconds\n");
    if (waited >= kPatienceMilliseconds) return {kLockViolation, Op::kOpen, Cause::kLocked};
    (void)system::call::pause(kStepMilliseconds);
  }
}

}  // namespace zelto::platform
