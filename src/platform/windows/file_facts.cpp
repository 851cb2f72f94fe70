// What only Windows tells about a path, for the words of a failure.
#include "platform/file_facts.hpp"

#include "platform/system.hpp"

namespace zelto::platform::facts {
namespace {

// Opened only to look: every other program's sharing lets it.
bool Opens(const wchar_t* path, DWORD access) {
  HANDLE file = ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace

// The read-only attribute, or a write that Windows refuses to this run or to
// the disk.
bool ReadableButNotWritable(const char* path) {
  system::Path wide;
  if (path[0] == '\0' || !system::ToPath(path, wide)) return false;
  if (!Opens(wide.text, GENERIC_READ)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) &&
      (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return true;
  if (Opens(wide.text, GENERIC_WRITE)) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

// Windows keeps no such protection of a folder that every account may write.
KernelProtection ProtectionOf(const char*) { return KernelProtection::kNone; }

bool BackslashSeparatesFolders() { return true; }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  // In the console's code page, where the words are shown.
  wchar_t wide[system::kPathMax];
  const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(system::kPathMax), wide);
  if (length == 0 || length >= system::kPathMax || size == 0) return {};
  const int room = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  const int bytes =
      ::WideCharToMultiByte(CP_OEMCP, 0, wide, static_cast<int>(length), buffer, room, nullptr, nullptr);
  if (bytes <= 0) return {};
  return {buffer, static_cast<std::size_t>(bytes)};
}

}  // namespace zelto::platform::facts
