/*
 * Each function converts the path to the system's form, makes its system call and wraps an error
 * code in an Outcome; a path that cannot be converted gives kNameTooLong before the folder or file
 * is touched.
 */
#include "platform/folder_entries.hpp"

#include "platform/left_alone.hpp"

namespace zelto::platform {

Outcome SyncFolder(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kSyncFolder);
  const int error = system::call::syncFolder(native.text);
  if (error != 0 && !system::Refused(error)) return SystemFailure(error, Op::kSyncFolder, native.text);
  return Outcome::Ok();
}

Outcome DeleteFile(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kDelete);
  // Must come before the remove: a link that leads to the user file is refused as well.
  if (Cause cause = left_alone::ForbiddenName(native.text); cause != Cause::kNone)
    return {kAccessDenied, Op::kDelete, cause};
  if (int error = system::call::remove(native.text)) return SystemFailure(error, Op::kDelete, native.text);
  return Outcome::Ok();
}

}  // namespace zelto::platform
