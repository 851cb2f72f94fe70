// What the words of a failure need to know of Windows that no call tells:
// its constants and its few pure rules. The words are UTF-8 until they are
// written (platform/findings.hpp, ForStandardError).
#include "platform/system.hpp"

namespace zelto::platform::system {

const int kAccessRefused = ERROR_ACCESS_DENIED;
const int kLinkLoop = ERROR_CANT_RESOLVE_FILENAME;

bool HeldOpen(int error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool NotWritable(int error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

// Windows keeps no such protection of a folder that every account may write.
const PathChar* ProtectionSetting(bool) { return nullptr; }

const PathChar* const kAccountNames = nullptr;
const PathChar* const kGroupNames = nullptr;
const bool kOwnersAndModes = false;

// Windows makes a name without the spaces and dots at its end: "top15.txt "
// is "top15.txt".
std::size_t NameLengthOnDisk(const char* path, std::size_t size) {
  std::size_t length = size;
  while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '.')) --length;
  if (length == 0 || path[length - 1] == '\\' || path[length - 1] == '/' || path[length - 1] == ':') return size;
  return length;
}

const bool kPathsInCodePage437 = true;

std::size_t WordsOf(const PathChar* name, std::size_t length, char* words, std::size_t room) {
  if (length == 0 || length > 0x7FFFFFFF || room == 0) return 0;
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), words,
                                          static_cast<int>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room), nullptr, nullptr);
  return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

const unsigned kWordsPage = CP_UTF8;
const bool kLinesEndCrLf = true;

}  // namespace zelto::platform::system
