#include "platform/run_state.hpp"

#include <cstdlib>

namespace zelto::platform {
namespace {

struct Entry {
  void (*renew)(void*);
  void* state;
};

// Every module's state that a run has used. Room for more than the program
// has; one too many is a fault of the build, found by its first run.
Entry gEntries[32];
int gCount = 0;
}  // namespace

void Enlist(void (*renew)(void*), void* state) {
  if (gCount == static_cast<int>(sizeof gEntries / sizeof gEntries[0])) __builtin_trap();
  gEntries[gCount++] = {renew, state};
}

void FreshStart() {
  for (int i = 0; i < gCount; ++i) gEntries[i].renew(gEntries[i].state);
}

const void* Enlisted(int index) { return index >= 0 && index < gCount ? gEntries[index].state : nullptr; }

}  // namespace zelto::platform
