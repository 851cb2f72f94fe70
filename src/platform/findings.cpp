#include "platform/findings.hpp"

#include <cstring>

#include "platform/system.hpp"

namespace zelto::platform::findings {

BlockedFolder FindBlockedFolder(int error, const char* path) {
  system::Path native;
  if (!system::FolderOnTheWay(error) || !system::ToPath(path, native)) return {};
  const system::PathChar* text = native.text;
  // Each folder named on the way, from the first: "a", then "a/b", and so on.
  for (std::size_t end = 1; text[end] != 0; ++end) {
    if (!system::IsSeparator(text[end]) || system::IsSeparator(text[end - 1]) || system::EndsDrive(text, end)) continue;
    system::Path prefix;
    std::memcpy(prefix.text, text, end * sizeof(system::PathChar));
    prefix.text[end] = 0;
    system::Facts facts;
    if (int failure = system::call::factsAt(prefix.text, system::Follow::kYes, facts)) {
      if (system::Missing(failure)) return {FolderTrouble::kMissing, end};
      return {};
    }
    if (facts.kind != system::Kind::kFolder) return {FolderTrouble::kNotAFolder, end};
  }
  return {};
}

namespace {

bool FactsOf(const char* path, system::Facts& facts) {
  system::Path native;
  return path[0] != '\0' && system::ToPath(path, native) &&
         system::call::factsAt(native.text, system::Follow::kYes, facts) == 0;
}

}  // namespace

bool SameFile(const char* a, const char* b) {
  system::Facts first;
  system::Facts second;
  return FactsOf(a, first) && FactsOf(b, second) && first.identity == second.identity;
}

bool IsThere(const char* path) {
  system::Facts facts;
  return path[0] != '\0' && FactsOf(path, facts);
}

bool RegularFileSize(const char* path, std::uint64_t& size) {
  system::Facts facts;
  if (!FactsOf(path, facts) || facts.kind != system::Kind::kRegular) return false;
  size = facts.size;
  return true;
}

// "Q:" names no drive when the system finds none of that letter: neither a
// disk nor a network drive mapped for this logon. Only where paths have
// drives (EndsDrive).
std::size_t MissingDrive(const char* path) {
  const char letter = path[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) || path[1] != ':') return 0;
  const char drive[] = {letter, ':', '\0'};
  system::Path native;
  if (!system::ToPath(drive, native) || !system::EndsDrive(native.text, 2)) return 0;
  bool there = true;
  return system::call::findDrive(native.text, there) == 0 && !there ? 2 : 0;
}

namespace {

std::size_t Length(const system::PathChar* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

struct Search {
  std::string_view name;
  char* buffer;
  std::size_t size;
  std::string_view found;
};

void LookAt(const system::PathChar* entry, void* context) {
  Search& search = *static_cast<Search*>(context);
  if (!search.found.empty()) return;
  char words[1024];
  const std::size_t length = system::WordsOf(entry, Length(entry), words, sizeof words);
  std::string_view text(words, length);
  if (length == 0 || !LooksLike(text, search.name) || length > search.size) return;
  std::memcpy(search.buffer, words, length);
  search.found = {search.buffer, length};
}

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): LookAt writes the name found into it.
std::string_view LookAlike(std::string_view name, char* buffer, std::size_t size) {
  Search search{name, buffer, size, {}};
  const system::PathChar here[] = {'.', 0};
  (void)system::call::listFolder(here, LookAt, &search);
  return search.found;
}

bool BackslashSeparatesFolders() { return system::IsSeparator(static_cast<system::PathChar>('\\')); }

bool PathsInCodePage437() { return system::kPathsInCodePage437; }

std::size_t NameLengthOnDisk(std::string_view path) { return system::NameLengthOnDisk(path.data(), path.size()); }

std::string_view CurrentFolder(char* buffer, std::size_t size) {
  system::Path here;
  if (system::call::currentFolder(here) != 0) return {};
  return {buffer, system::WordsOf(here.text, Length(here.text), buffer, size)};
}

namespace {

bool BareLineFeed(const char* text, std::size_t at) { return text[at] == '\n' && (at == 0 || text[at - 1] != '\r'); }

// A file or a pipe keeps the words as they are, with its lines ended CR LF
// where the system's own text files are (Windows): a log the task redirects
// standard error to then reads line by line in Notepad too. Text that would
// not fit with its CRs stays as it is.
std::size_t WithCrLf(char* text, std::size_t length, std::size_t capacity) {
  std::size_t feeds = 0;
  for (std::size_t at = 0; at < length; ++at)
    if (BareLineFeed(text, at)) ++feeds;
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
  if (length == 0 || length > capacity) return length;
  unsigned page = 0;
  if (system::call::consolePage(system::StandardStream(2), page) != 0)
    return system::kLinesEndCrLf ? WithCrLf(text, length, capacity) : length;
  if (page == 0 || page == system::kWordsPage) return length;
  char shown[1024];
  std::size_t made = 0;
  if (system::call::inCodePage(page, text, length, shown, sizeof shown, made) != 0 || made > capacity) return length;
  std::memcpy(text, shown, made);
  return made;
}

}  // namespace zelto::platform::findings
