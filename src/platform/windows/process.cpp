// The Windows process: its standard streams, its breaks and its end.
#include "platform/system.hpp"
#include "platform/windows/breaks.hpp"
#include "platform/windows/process.hpp"

#ifdef ZELTO_COVERAGE
// gcc's coverage runtime: writes the counts of the process so far.
extern "C" void __gcov_dump(void);
#endif

namespace zelto::platform::system {

void StartProcess(bool (&streamOpen)[3]) {
  // A drive with no disk or a failing one reports its error to the run,
  // which fails with its number, instead of asking the sysop in a window
  // that nobody sees at night.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Standard streams that a scheduler left closed give the run no handle.
  for (int number = 0; number < 3; ++number) {
    const HANDLE handle = StandardStream(number);
    streamOpen[number] = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  breaks::Start();
}

void Finishing() { breaks::HoldForGood(); }

// The run holds nothing that needs flushing: every file it wrote is whole
// on disk or abandoned already.
int EndProcess(int status) {
#ifdef ZELTO_COVERAGE
  // The coverage build writes its counts on the way out, which ExitProcess
  // skips.
  __gcov_dump();
#endif
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zelto::platform::system
