#include "platform/process.hpp"

#include "platform/console.hpp"
#include "platform/errors.hpp"
#include "platform/fault.hpp"
#include "platform/windows/breaks.hpp"
#include "platform/windows/guard.hpp"
#include "platform/windows/win32.hpp"

namespace zelto::platform::process {
namespace {

bool gStreamOpen[3] = {true, true, true};

HANDLE StandardHandle(int fd) {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return ::GetStdHandle(kStreams[fd]);
}

// The handle's bytes go out as they are: no CR LF added, no code page.
bool WriteWhole(int fd, std::string_view text) {
  HANDLE out = StandardHandle(fd);
  while (!text.empty()) {
    DWORD done = 0;
    DWORD piece = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
    if (!::WriteFile(out, text.data(), piece, &done, nullptr) || done == 0) return false;
    text.remove_prefix(done);
  }
  return true;
}

// A standard stream that is the user file or zelto.cfg (`zelto >> users.dat`)
// takes nothing: the report and the words would land in a file the run only
// ever reads.
bool IntoAProtectedFile(int fd) { return guard::Forbidden(StandardHandle(fd), false) == kCauseProtected; }

}  // namespace

void Start() {
  // A drive with no disk or a failing one reports its error to the run,
  // which fails with its number, instead of asking the sysop in a window
  // that nobody sees at night.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Standard streams that a scheduler left closed give the run no handle.
  for (int fd = 0; fd < 3; ++fd) {
    HANDLE handle = StandardHandle(fd);
    gStreamOpen[fd] = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  breaks::Start();
  console::Start();
}

bool StandardStreamOpen(int fd) { return fd >= 0 && fd < 3 && gStreamOpen[fd]; }

bool WriteStandardOutput(std::string_view text) {
  return gStreamOpen[1] && !IntoAProtectedFile(1) && WriteWhole(1, text);
}

void WriteStandardError(std::string_view line) {
  if (!gStreamOpen[2] || IntoAProtectedFile(2)) return;
  if (console::ShowsOn(2)) {
    // A report that went elsewhere left the stage's row open on the screen.
    if (!console::ShowsOn(1)) console::EndRow();
    console::Restore();
  }
  (void)WriteWhole(2, line);
}

void Exit(int status) {
  breaks::HoldForGood();
  console::Restore();
  fault::Report();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zelto::platform::process
