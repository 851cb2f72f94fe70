// The signals that end or stop a run (a break, on Windows) wait for as long
// as this lives, so that a console write or a buffer going to disk is never
// cut in two by them.
#pragma once

#include "platform/system.hpp"

namespace zelto::platform {

class SignalsDeferred {
 public:
  SignalsDeferred() { system::Defer(deferred_); }
  ~SignalsDeferred() { system::Allow(deferred_); }
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;

 private:
  system::DeferredSignals deferred_;
};

}  // namespace zelto::platform
