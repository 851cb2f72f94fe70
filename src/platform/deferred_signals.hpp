// The signals that end or stop a run (a break, on Windows) wait for as long
// as this lives, so that a console write or a buffer going to disk is never
// cut in two by them.
#pragma once

#include "platform/system.hpp"

namespace zelto::platform {

class SignalsDeferred {
 public:
  SignalsDeferred() { (void)system::call::defer(deferred_); }
  ~SignalsDeferred() { (void)system::call::allow(deferred_); }
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;

 private:
  system::DeferredSignals deferred_;
};

}  // namespace zelto::platform
