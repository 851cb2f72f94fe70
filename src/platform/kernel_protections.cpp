#include "platform/kernel_protections.hpp"

#include <cstring>

#include "platform/accounts.hpp"

namespace zelto::platform::kernel {
namespace {

// The POSIX mode bits that the protections look at.
constexpr unsigned kSticky = 01000;
constexpr unsigned kGroupWrites = 0020;
constexpr unsigned kOthersWrite = 0002;

// A link's target is at most this many links away from its first name.
constexpr int kMostLinks = 40;

// The level of a protection: 0 off, 1 in a folder that every account may
// write, 2 also in one that its group may write. When the setting cannot be
// read, the protection Linux has by default.
int Level(const system::PathChar* setting) {
  system::Handle file{};
  system::Facts facts;
  if (system::call::open(setting, system::Access::kRead, file, facts) != 0) return 1;
  char level = '1';
  std::size_t got = 0;
  const int error = system::call::read(file, &level, 1, got);
  (void)system::call::close(file);
  return error == 0 && got == 1 && level >= '0' && level <= '2' ? level - '0' : 1;
}

// The lowest level of a protection at which it keeps the file at `path`
// from this run, 0 when none does: the facts of the run's account and of the
// file's folder say it before the setting need be read.
int LevelNeeded(const system::PathChar* path, const system::Facts& file) {
  system::Account account;
  if (accounts::RunAccount(account) != 0 || file.owner == account.number) return 0;
  system::Path folder;
  const std::size_t length = system::FolderLength(path);
  if (length == 0) {
    folder.text[0] = '.';
    folder.text[1] = 0;
  } else {
    std::memcpy(folder.text, path, length * sizeof(system::PathChar));
    folder.text[length] = 0;
  }
  system::Facts holder;
  if (system::call::factsAt(folder.text, system::Follow::kYes, holder) != 0 || (holder.mode & kSticky) == 0 ||
      file.owner == holder.owner)
    return 0;
  if ((holder.mode & kOthersWrite) != 0) return 1;
  return (holder.mode & kGroupWrites) != 0 ? 2 : 0;
}

}  // namespace

// Links know no level 2: any level but 0 protects them.
bool Protects(const system::PathChar* path, const system::Facts& file, Setting setting) {
  const bool links = setting == Setting::kLinks;
  const system::PathChar* name = system::ProtectionSetting(links);
  if (name == nullptr) return false;
  const int needed = LevelNeeded(path, file);
  if (needed == 0 || (links && needed != 1)) return false;
  return Level(name) >= needed;
}

int FinalName(const system::PathChar* path, system::Path& name, int* lookError, system::Facts* looked) {
  std::size_t length = 0;
  while (path[length] != 0) ++length;
  if (length >= system::kPathMax) return system::kNameTooLong;
  std::memcpy(name.text, path, (length + 1) * sizeof(system::PathChar));
  for (int hops = 0;; ++hops) {
    system::Facts facts;
    const int found = system::call::factsAt(name.text, system::Follow::kNo, facts);
    if (found != 0 || !facts.link) {
      if (lookError != nullptr) *lookError = found;
      if (looked != nullptr) *looked = facts;
      return 0;
    }
    if (hops == kMostLinks) return system::kLinkLoop;
    // A link another account planted in a folder that others may write is
    // not followed for this run, as the kernel would not follow it.
    if (Protects(name.text, facts, Setting::kLinks)) return system::kAccessRefused;
    system::Path target;
    if (int error = system::call::readLink(name.text, target)) return error;
    std::size_t targetLength = 0;
    while (target.text[targetLength] != 0) ++targetLength;
    // A relative target is relative to the folder of the link.
    const std::size_t folder = system::IsSeparator(target.text[0]) ? 0 : system::FolderLength(name.text);
    if (folder + targetLength >= system::kPathMax) return system::kNameTooLong;
    std::memcpy(name.text + folder, target.text, (targetLength + 1) * sizeof(system::PathChar));
  }
}

int MayWrite(const system::PathChar* path, const system::Facts& file, bool& mayReplace) {
  mayReplace = true;
  if (Protects(path, file, Setting::kFiles)) return system::kAccessRefused;
  return system::call::mayWrite(path, file.kind == system::Kind::kFolder, mayReplace);
}

}  // namespace zelto::platform::kernel
