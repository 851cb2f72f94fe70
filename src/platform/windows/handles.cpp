#include "platform/windows/handles.hpp"

#include "platform/cp437.hpp"

namespace zelto::platform {

bool WidePath(const char* path, wchar_t (&wide)[kWidePathMax]) {
  std::size_t length = 0;
  for (; path[length] != '\0'; ++length) {
    if (length + 1 >= kWidePathMax) return false;
    // Every glyph of code page 437 lies in the first plane of Unicode, one
    // UTF-16 unit each; the backslash, the colon and the slash stay as they are.
    wide[length] = static_cast<wchar_t>(cp437::ToUnicode(static_cast<unsigned char>(path[length])));
  }
  wide[length] = L'\0';
  return true;
}

HANDLE OpenWide(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, kShareAll, nullptr, disposition, flags, nullptr);
}

}  // namespace zelto::platform
