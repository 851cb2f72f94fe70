// The state of one run. A process starts with every module's state as the
// program declares it: tables zero-filled, no file open. Each module keeps
// what it carries from one call to the next in one PerRun object, and the
// fresh start at the beginning of every run makes them all anew, letting go
// of what an earlier run in the same process left open, so that a second
// run in one process starts exactly as a new process does.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>

namespace zelto::platform {

// Adds a module's state to those the fresh start makes anew.
void Enlist(void (*renew)(void* state), void* state);

// Makes every module's state anew; the first run of a process finds it new.
void FreshStart();

template <typename T>
class PerRun {
 public:
  PerRun() { Enlist(&Renew, this); }
  PerRun(const PerRun&) = delete;
  PerRun& operator=(const PerRun&) = delete;

  T* operator->() { return &state_; }
  const T* operator->() const { return &state_; }
  T& operator*() { return state_; }
  const T& operator*() const { return state_; }
  PerRun& operator=(const T& state) {
    state_ = state;
    return *this;
  }
  // A table's entries, as the table's own.
  decltype(auto) operator[](std::size_t index) { return state_[index]; }
  auto begin() { return std::begin(state_); }
  auto end() { return std::end(state_); }

 private:
  static void Renew(void* self) {
    T& state = static_cast<PerRun*>(self)->state_;
    std::destroy_at(&state);
    std::construct_at(&state);
  }

  T state_{};
};

}  // namespace zelto::platform
