#include "platform/errors.hpp"

#include <cstring>

namespace zelto::platform {
namespace {

// True when every folder named in `path` exists, so that a missing entry is
// the file itself and not a folder on the way to it.
bool ParentExists(const system::PathChar* path) {
  std::size_t length = system::FolderLength(path);
  if (length <= 1) return true;  // a bare name, in the current folder; or one in the root
  --length;                      // the separator
  system::Path parent;
  std::memcpy(parent.text, path, length * sizeof(system::PathChar));
  parent.text[length] = 0;
  system::Facts facts;
  return system::call::factsAt(parent.text, system::Follow::kYes, facts) == 0 && facts.kind == system::Kind::kFolder;
}

}  // namespace

Outcome SystemFailure(int error, Op op, const system::PathChar* path) {
  int number = system::ErrorNumber(error);
  if (number == kFileNotFound && path != nullptr && system::MissingMayBeFolder(error) && !ParentExists(path))
    number = kPathNotFound;
  return {number, op, Cause::kSystem, error};
}

}  // namespace zelto::platform
