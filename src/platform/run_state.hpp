// The state of one run. A process starts with every module's state as the
// program declares it: tables zero-filled, no file open. Each module keeps
// what it carries from one call to the next in one PerRun object, and the
// fresh start at the beginning of every run makes anew each one that an
// earlier run in the same process used, letting go of what it left open,
// so that a second run in one process starts exactly as a new process does.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>

namespace zelto::platform {

// Adds a module's state to those the fresh start makes anew.
void Enlist(void (*renew)(void* state), void* state);

// Makes anew every module's state that a run has used.
void FreshStart();

// The state enlisted `index`-th, nullptr past the last: for a test that
// holds the enlisted states against all the program's static storage.
const void* Enlisted(int index);

template <typename T>
class PerRun {
 public:
  // Made by the compiler, in the program's zero-filled storage: a process
  // starts with no work of its own for the state it never uses.
  constexpr PerRun() = default;
  PerRun(const PerRun&) = delete;
  PerRun& operator=(const PerRun&) = delete;

  T* operator->() { return &Used(); }
  const T* operator->() const { return &state_; }
  T& operator*() { return Used(); }
  const T& operator*() const { return state_; }
  PerRun& operator=(const T& state) {
    Used() = state;
    return *this;
  }
  // A table's entries, as the table's own.
  decltype(auto) operator[](std::size_t index) { return Used()[index]; }
  auto begin() { return std::begin(Used()); }
  auto end() { return std::end(Used()); }

  // The state as a run has used it, or nullptr when no run has: for a
  // signal handler, which must not enlist it.
  T* IfUsed() { return enlisted_ ? &state_ : nullptr; }

 private:
  // Enlisted with the fresh start at its first use: state no run has
  // touched is as a new process has it.
  T& Used() {
    if (!enlisted_) {
      enlisted_ = true;
      Enlist(&Renew, this);
    }
    return state_;
  }

  static void Renew(void* self) {
    T& state = static_cast<PerRun*>(self)->state_;
    std::destroy_at(&state);
    std::construct_at(&state);
  }

  // Before the state, which may hold large buffers: a run that uses the
  // state touches one page of memory more at most for it.
  bool enlisted_ = false;
  T state_{};
};

}  // namespace zelto::platform
