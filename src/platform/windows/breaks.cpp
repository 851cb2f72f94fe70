#include "platform/windows/breaks.hpp"

#include "platform/console.hpp"
#include "platform/record_file.hpp"
#include "platform/windows/win32.hpp"

namespace zelto::platform::breaks {
namespace {

// The status Windows itself gives a console program ended by its console:
// STATUS_CONTROL_C_EXIT.
constexpr UINT kEndedByConsole = 0xC000013A;

CRITICAL_SECTION gHold;
bool gStarted = false;
HANDLE gRunThread = nullptr;

// The run ends here and now: the stages hold nothing that must be undone,
// and the work files stay as they are, every record written so far whole on
// disk; only a bulletin still being written is removed, so that yesterday's
// stays in place.
BOOL WINAPI OnControl(DWORD event) {
  ::EnterCriticalSection(&gHold);
  if (gRunThread != nullptr) ::SuspendThread(gRunThread);
  RecordFile::AbandonAll();
  bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (key)
    console::ShowBreak(false);
  else
    console::ShowEnd();
  ::TerminateProcess(::GetCurrentProcess(), key ? 255 : kEndedByConsole);
  return TRUE;
}

}  // namespace

void Start() {
  ::InitializeCriticalSection(&gHold);
  gStarted = true;
  gRunThread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, ::GetCurrentThreadId());
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

Hold::Hold() {
  if (gStarted) ::EnterCriticalSection(&gHold);
}

Hold::~Hold() {
  if (gStarted) ::LeaveCriticalSection(&gHold);
}

void HoldForGood() {
  if (gStarted) ::EnterCriticalSection(&gHold);
}

}  // namespace zelto::platform::breaks
