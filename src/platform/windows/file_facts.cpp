// What only Windows tells about a path, for the words of a failure. The
// words are UTF-8 until they are written (ForStandardError).
#include "platform/file_facts.hpp"

#include <cstring>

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

// Whether Windows refuses this run `access` to the file or folder: the
// permissions keep it out, whatever other programs hold open.
bool Refuses(const wchar_t* path, DWORD access, DWORD flags) {
  HANDLE file = ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED;
}

int Room(std::size_t size) { return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size); }

// UTF-16 text as UTF-8 in `buffer`, or an empty text.
std::string_view Utf8(const wchar_t* text, int length, char* buffer, std::size_t size) {
  if (length <= 0 || size == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, buffer, Room(size), nullptr, nullptr);
  if (bytes <= 0) return {};
  return {buffer, static_cast<std::size_t>(bytes)};
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// "Q:" names no drive when Windows finds no root folder for it: neither a
// disk nor a network drive mapped for this logon.
std::size_t MissingDrive(const char* path) {
  if (!IsDriveLetter(path[0]) || path[1] != ':') return 0;
  const wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
  return ::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR ? 2 : 0;
}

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

// A program that holds the file open without letting others write it, the
// read-only attribute, or else the permissions of the file, or of its
// folder when there is no file yet, and the account that they keep out.
Refused WhyRefused(int error, const char* path, char* buffer, std::size_t size) {
  Refused refused;
  if (path[0] == '\0') return refused;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    refused.kind = Refusal::kHeldOpen;
    return refused;
  }
  system::Path wide;
  if (error != ERROR_ACCESS_DENIED || !system::ToPath(path, wide)) return refused;
  const DWORD attributes = ::GetFileAttributesW(wide.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refused.kind = Refusal::kReadOnlyAttribute;
    return refused;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // No file yet: the run may not make one in its folder, as the path
    // names it up to its last separator.
    std::size_t end = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i)
      if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) end = i + 1;
    while (end > 1 && (path[end - 1] == '\\' || path[end - 1] == '/') && path[end - 2] != ':') --end;
    refused.ofFolder = true;
    refused.folder = {path, end};
    system::Path folder;
    if (end == 0) {
      folder.text[0] = L'.';
      folder.text[1] = L'\0';
    } else {
      char copy[system::kPathMax];
      if (end >= sizeof copy) return {};
      std::memcpy(copy, path, end);
      copy[end] = '\0';
      if (!system::ToPath(copy, folder)) return {};
    }
    if (!Refuses(folder.text, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS)) return {};
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !Refuses(wide.text, GENERIC_WRITE, 0)) {
    return {};
  }
  // The account the run is, as its logon names it.
  wchar_t name[256];
  const DWORD length = ::GetEnvironmentVariableW(L"USERNAME", name, 256);
  if (length == 0 || length >= 256) return {};
  refused.account = Utf8(name, static_cast<int>(length), buffer, size);
  if (refused.account.empty()) return {};
  refused.kind = Refusal::kPermissions;
  return refused;
}

std::string_view LookAlike(std::string_view name, char* buffer, std::size_t size) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(L".\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::string_view like;
  do {
    char entry[4 * MAX_PATH];
    std::string_view text = Utf8(found.cFileName, static_cast<int>(std::wcslen(found.cFileName)), entry, sizeof entry);
    if (LooksLike(text, name) && text.size() <= size) {
      std::memcpy(buffer, text.data(), text.size());
      like = {buffer, text.size()};
    }
  } while (like.empty() && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return like;
}

bool BackslashSeparatesFolders() { return true; }

bool PathsInCodePage437() { return true; }

// Windows makes a name without the spaces and dots at its end: "top15.txt "
// is "top15.txt".
std::size_t KeptLength(std::string_view path) {
  std::size_t length = path.size();
  while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '.')) --length;
  if (length == 0 || path[length - 1] == '\\' || path[length - 1] == '/' || path[length - 1] == ':')
    return path.size();
  return length;
}

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  wchar_t wide[system::kPathMax];
  const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(system::kPathMax), wide);
  if (length == 0 || length >= system::kPathMax) return {};
  return Utf8(wide, static_cast<int>(length), buffer, size);
}

namespace {

bool BareLineFeed(const char* text, std::size_t at) { return text[at] == '\n' && (at == 0 || text[at - 1] != '\r'); }

// A file or a pipe keeps the UTF-8, with its lines ended CR LF as the
// system's own text files are: a log the task redirects standard error to
// then reads line by line in Notepad too. Text that would not fit with its
// CRs stays as it is.
std::size_t WithCrLf(char* text, std::size_t length, std::size_t capacity) {
  std::size_t feeds = 0;
  for (std::size_t at = 0; at < length; ++at) if (BareLineFeed(text, at)) ++feeds;
  if (feeds == 0 || feeds > capacity - length) return length;
  // From the end, so that what is moved has been looked at.
  std::size_t to = length + feeds;
  for (std::size_t from = length; from-- > 0;) {
    const bool bare = BareLineFeed(text, from);
    text[--to] = text[from];
    if (bare) text[--to] = '\r';
  }
  return length + feeds;
}

}  // namespace

// A console shows the bytes written to it in its output code page, and
// ends a line at a line feed.
std::size_t ForStandardError(char* text, std::size_t length, std::size_t capacity) {
  HANDLE error = system::StandardStream(2);
  DWORD mode = 0;
  if (length == 0 || length > capacity || error == nullptr || error == INVALID_HANDLE_VALUE) return length;
  if (!::GetConsoleMode(error, &mode)) return WithCrLf(text, length, capacity);
  const UINT page = ::GetConsoleOutputCP();
  if (page == 0 || page == CP_UTF8) return length;
  wchar_t wide[1024];
  if (length > 1024) return length;
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide, 1024);
  if (units <= 0) return length;
  char shown[1024];
  const int bytes = ::WideCharToMultiByte(page, 0, wide, units, shown, sizeof shown, nullptr, nullptr);
  if (bytes <= 0 || static_cast<std::size_t>(bytes) > capacity) return length;
  std::memcpy(text, shown, static_cast<std::size_t>(bytes));
  return static_cast<std::size_t>(bytes);
}

}  // namespace zelto::platform::facts
