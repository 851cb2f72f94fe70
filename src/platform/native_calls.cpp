// The shipped program makes the system's own calls.
#include "platform/system.hpp"

namespace zelto::platform::system {

const Table& Calls() { return kNative; }

}  // namespace zelto::platform::system
