#include "platform/file_facts.hpp"

#include "platform/windows/handles.hpp"

namespace zelto::platform::facts {
namespace {

bool Identity(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  wchar_t wide[kWidePathMax];
  if (path[0] == '\0' || !WidePath(path, wide)) return false;
  HANDLE file = OpenWide(wide, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  return known;
}

bool Attributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  wchar_t wide[kWidePathMax];
  return path[0] != '\0' && WidePath(path, wide) && ::GetFileAttributesExW(wide, GetFileExInfoStandard, &data) != 0;
}

}  // namespace

BlockedFolder FindBlockedFolder(int error, const char* path) {
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return {};
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return {};
  // Each folder named on the way, from the first: "a", then "a\b", and so
  // on; a drive ("C:") and the root ("\") are there when anything is.
  for (std::size_t end = 1; wide[end] != L'\0'; ++end) {
    bool separator = wide[end] == L'\\' || wide[end] == L'/';
    if (!separator || wide[end - 1] == L'\\' || wide[end - 1] == L'/' || wide[end - 1] == L':') continue;
    wchar_t saved = wide[end];
    wide[end] = L'\0';
    DWORD attributes = ::GetFileAttributesW(wide);
    DWORD failure = ::GetLastError();
    wide[end] = saved;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return {FolderTrouble::kMissing, end};
      return {};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {FolderTrouble::kNotAFolder, end};
  }
  return {};
}

bool SameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first {};
  BY_HANDLE_FILE_INFORMATION second {};
  if (!Identity(a, first) || !Identity(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool RegularFileSize(const char* path, std::uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data {};
  if (!Attributes(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool ReadableButNotWritable(const char* path) {
  wchar_t wide[kWidePathMax];
  if (path[0] == '\0' || !WidePath(path, wide)) return false;
  HANDLE file = OpenWide(wide, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  WIN32_FILE_ATTRIBUTE_DATA data {};
  if (Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return true;
  file = OpenWide(wide, GENERIC_WRITE, OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED || ::GetLastError() == ERROR_WRITE_PROTECT;
}

bool BackslashSeparatesFolders() { return true; }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  // In the console's code page, where the words are shown.
  wchar_t wide[kWidePathMax];
  DWORD length = ::GetCurrentDirectoryW(kWidePathMax, wide);
  if (length == 0 || length >= kWidePathMax || size == 0) return {};
  int room = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  int bytes = ::WideCharToMultiByte(CP_OEMCP, 0, wide, static_cast<int>(length), buffer, room, nullptr, nullptr);
  if (bytes <= 0) return {};
  return {buffer, static_cast<std::size_t>(bytes)};
}

}  // namespace zelto::platform::facts
