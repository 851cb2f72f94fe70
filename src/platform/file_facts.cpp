/*
 * Asks the system about a path by name, opening nothing. The folder search probes ever longer
 * prefixes of the path and stops at the first that settles the matter; the questions about whole
 * files share one lookup, whose failure simply becomes a "no".
 */
#include "platform/file_facts.hpp"

#include <cstring>

#include "platform/system.hpp"

namespace zelto::platform::facts {

BlockedFolder FindBlockedFolder(int error, const char* path) {
  system::Path native;
  if (!system::FolderOnTheWay(error) || !system::ToPath(path, native)) return {};
  const system::PathChar* text = native.text;
  // Each folder named on the way, from the first: "a", then "a/b", and so on.
  for (std::size_t end = 1; text[end] != 0; ++end) {
    // In "/a//b/c" this probes "/a" and "/a//b": the root, the doubled separator and the last name
    // are passed over.
    if (!system::IsSeparator(text[end]) || system::IsSeparator(text[end - 1]) || system::EndsDrive(text, end))
      continue;
    system::Path prefix;
    std::memcpy(prefix.text, text, end * sizeof(system::PathChar));
    prefix.text[end] = 0;
    system::Facts facts;
    if (int failure = system::call::factsAt(prefix.text, system::Follow::kYes, facts)) {
      // Any other error ends the search without a finding, as nothing is then known about this
      // folder.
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
  // False also when either lookup fails, so it does not prove two different files.
  return FactsOf(a, first) && FactsOf(b, second) && first.identity == second.identity;
}

bool RegularFileSize(const char* path, std::uint64_t& size) {
  system::Facts facts;
  // On false, `size` is left untouched.
  if (!FactsOf(path, facts) || facts.kind != system::Kind::kRegular) return false;
  size = facts.size;
  return true;
}

}  // namespace zelto::platform::facts
