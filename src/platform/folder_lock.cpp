#include "platform/folder_lock.hpp"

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

}  // namespace

void LockCurrentFolder() {
  if (gLock->held) return;
  gLock->held = system::Retry(system::Calls().lockFolder, gLock->handle) == 0;
}

}  // namespace zelto::platform
