// The failure seam of the fault-injection build (fault.cpp): its names of
// the system's error codes ("ENOSPC", "ERROR_DISK_FULL") and of the signals
// ("SIGTERM") that it takes, each system's own table (error_names.cpp),
// ended by an entry without a name. Neither is in the shipped program.
#pragma once

namespace zelto::platform::fault {

struct Named {
  const char* name;
  int number;
};
extern const Named kErrorNames[];
extern const Named kSignalNames[];

}  // namespace zelto::platform::fault
