#include "platform/errors.hpp"

#include "platform/windows/win32.hpp"

namespace zelto::platform {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kQuotaExceeded = 1295;

// The one table from GetLastError() to the run's error numbers. Windows kept
// the numbers of DOS, so most come through as they are: 2 file not found,
// 3 path not found, 4 no handle free, 5 access denied. The DOS device
// errors, 19 (write-protected) to 31 (general failure), are 150 plus the
// device's own code, as on DOS.
int MapSystemError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return kAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kQuotaExceeded:
    case ERROR_FILE_TOO_LARGE: return kShortWrite;
    case ERROR_INVALID_HANDLE: return kNotOpen;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE: return kNotReady;
    case ERROR_ARITHMETIC_OVERFLOW: return kOverflow;
    default: break;
  }
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE)
    return kWriteProtected + static_cast<int>(error - ERROR_WRITE_PROTECT);
  return static_cast<int>(error);
}

}  // namespace

int system::ErrorNumber(int error) { return MapSystemError(static_cast<DWORD>(error)); }

// Windows tells a missing folder on the way (ERROR_PATH_NOT_FOUND) from a
// missing file by its error alone.
bool system::MissingMayBeFolder(int) { return false; }

// In the language of the system, as UTF-8: the words of a failure are made
// in UTF-8 and shown in the console's own code page (platform/findings.hpp).
const char* SystemDescription(int error) {
  // One description at a time: the run has one thread, and its failure one line.
  static wchar_t wide[512];
  static char text[4 * 512];
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(error), 0, wide, 512, nullptr);
  // The system's sentence ends in a full stop and a line end; the words of
  // the failure go on after it.
  while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' ' ||
                        wide[length - 1] == L'.'))
    --length;
  const int bytes = length == 0 ? 0
                                : ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text,
                                                        static_cast<int>(sizeof text - 1), nullptr, nullptr);
  if (bytes <= 0) return "an error that Windows has no words for";
  text[bytes] = '\0';
  return text;
}

}  // namespace zelto::platform
