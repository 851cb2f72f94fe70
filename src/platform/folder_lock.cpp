#include "platform/folder_lock.hpp"

#include <string_view>

#include "platform/findings.hpp"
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
    if (held) (void)system::call::close(handle);
  }
};
PerRun<Lock> gLock;

// How often a waiting run asks again.
constexpr unsigned kStepMilliseconds = 100;
// How long it waits at most: a minute of pauses.
constexpr unsigned kPatienceMilliseconds = 60 * 1000;

Outcome TakeLock(bool wait) {
  if (gLock->held) return Outcome::Ok();
  // The folder itself, whatever path leads to it and whatever files it
  // shares with another: a folder the run cannot even look at is run
  // without a lock, as one whose lock cannot be made.
  system::Facts folder;
  const system::PathChar here[] = {'.', 0};
  if (system::call::factsAt(here, system::Follow::kYes, folder) != 0) return Outcome::Ok();
  for (unsigned waited = 0;; waited += kStepMilliseconds) {
    // --check makes nothing, not even the lock's own file: a lock never
    // made is one nobody holds.
    const int error = system::call::lockFolder(folder.identity, wait, gLock->handle);
    if (error == 0) {
      gLock->held = true;
      return Outcome::Ok();
    }
    if (!system::Busy(error)) return Outcome::Ok();
    if (!wait) return {kLockViolation, Op::kOpen, Cause::kLockedNow};
    // A run stopped by the sysop, or one that hangs on a dead network
    // share, holds the lock for as long as it is there: the nightly run
    // says what it waits for, and does not wait for ever.
    if (waited == 0) {
      // In what standard error shows, as every other line of words: on
      // Windows a log's line ends CR LF.
      constexpr std::string_view kWaiting =
          "zelto: waiting for another run in this folder, which holds its lock, to end; at most 60 seconds\n";
      char shown[2 * kWaiting.size()];
      kWaiting.copy(shown, kWaiting.size());
      process::WriteStandardError({shown, findings::ForStandardError(shown, kWaiting.size(), sizeof shown)});
    }
    if (waited >= kPatienceMilliseconds) return {kLockViolation, Op::kOpen, Cause::kLocked};
    (void)system::call::pause(kStepMilliseconds);
  }
}

}  // namespace

Outcome LockCurrentFolder() { return TakeLock(true); }

Outcome TryLockCurrentFolder() { return TakeLock(false); }

void UnlockCurrentFolder() {
  if (!gLock->held) return;
  gLock->held = false;
  (void)system::call::close(gLock->handle);
}

}  // namespace zelto::platform
