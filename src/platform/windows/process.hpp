// What the Windows process gives the Windows table of calls.
#pragma once

namespace zelto::platform::system {

// Ends the process at once with `status` (the table's endProcess).
[[noreturn]] int EndProcess(int status);

}  // namespace zelto::platform::system
