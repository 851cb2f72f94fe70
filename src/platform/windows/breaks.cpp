#include "platform/windows/breaks.hpp"

#include "platform/console.hpp"
#include "platform/record_writer.hpp"
#include "platform/system.hpp"

namespace zelto::platform::breaks {
namespace {

// The status Windows itself gives a console program ended by its console:
// STATUS_CONTROL_C_EXIT.
constexpr UINT kEndedByConsole = 0xC000013A;

// The lock a break waits for; made once, when the process starts its run.
CRITICAL_SECTION gHold;
bool gStarted = false;
HANDLE gRunThread = nullptr;

// The run ends here and now: the stages hold nothing that must be undone,
// and the work files stay as they are, every record written so far whole on
// disk; only a bulletin still being written is removed, so that yesterday's
// stays in place. The handler's thread ends the process: the run's own
// thread, stopped, never goes on.
BOOL WINAPI OnControl(DWORD event) {
  ::EnterCriticalSection(&gHold);
  if (gRunThread != nullptr) ::SuspendThread(gRunThread);
  RecordWriter::AbandonAll();
  const bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (key)
    console::ShowBreak(false);
  else
    console::ShowEnd();
  ::TerminateProcess(::GetCurrentProcess(), key ? 255 : kEndedByConsole);
  return TRUE;
}

}  // namespace

void Start() {
  if (gStarted) return;
  ::InitializeCriticalSection(&gHold);
  gStarted = true;
  gRunThread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, ::GetCurrentThreadId());
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

void HoldForGood() {
  if (gStarted) ::EnterCriticalSection(&gHold);
}

}  // namespace zelto::platform::breaks

namespace zelto::platform::system {

// The lock counts its holders, so that a deferral inside another is let go
// only with the outer one.
void Defer(DeferredSignals&) {
  if (breaks::gStarted) ::EnterCriticalSection(&breaks::gHold);
}

void Allow(const DeferredSignals&) {
  if (breaks::gStarted) ::LeaveCriticalSection(&breaks::gHold);
}

}  // namespace zelto::platform::system
