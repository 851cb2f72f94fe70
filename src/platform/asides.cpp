/*
 * Names, tracks and removes the temporary files that bulletins are written to. A per-run table
 * holds the entries; a writer takes a free one, has its path composed here and sets pending once
 * the file exists, which is what lets Remove delete it. Sweep deals with leftovers of other runs:
 * listFolder hands each name to SweepEntry, which first matches the spelling, then has MadeByZelto
 * examine the file itself, and removes it only when both agree and no run holds it.
 */
#include "platform/asides.hpp"

#include <cstring>

#include "platform/accounts.hpp"
#include "platform/decimal.hpp"
#include "platform/left_alone.hpp"
#include "platform/run_state.hpp"

namespace zelto::platform::asides {
namespace {

struct Entries {
  Aside list[kCount];
};
PerRun<Entries> gAsides;

std::size_t Length(const system::PathChar* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Room for the suffix within a name's 255 characters.
constexpr std::size_t kLongestBase = 200;

// The bulletin's name as its asides carry it.
std::size_t BaseOf(const system::Path& final, const system::PathChar*& base) {
  base = final.text + system::FolderLength(final.text);
  const std::size_t length = Length(base);
  // A longer name is cut both when an aside is named and when Sweep looks for it, so the two
  // agree.
  return length > kLongestBase ? kLongestBase : length;
}

// "folder/" ".name" `suffix`.
bool Compose(const system::Path& final, const system::Path& folder, const system::PathChar* suffix,
             std::size_t suffixLength, system::Path& name) {
  const system::PathChar* base = nullptr;
  const std::size_t baseLength = BaseOf(final, base);
  std::size_t at = Length(folder.text);
  const bool here = at == 1 && folder.text[0] == '.';
  // The folder "." is left out: "night.ans" with suffix ".zelto-12-0" becomes
  // ".night.ans.zelto-12-0", with no "./" before it.
  if (here) at = 0;
  // The 2 is for a separator and the dot; reaching kPathMax is refused because the closing zero
  // needs a place too.
  if (at + 2 + baseLength + suffixLength >= system::kPathMax) return false;
  std::memcpy(name.text, folder.text, at * sizeof(system::PathChar));
  if (at > 0 && !system::IsSeparator(name.text[at - 1])) name.text[at++] = '/';
  name.text[at++] = '.';
  std::memcpy(name.text + at, base, baseLength * sizeof(system::PathChar));
  std::memcpy(name.text + at + baseLength, suffix, suffixLength * sizeof(system::PathChar));
  name.text[at + baseLength + suffixLength] = 0;
  return true;
}

// Accepts exactly two groups of digits up to the end of the name: ".zelto-12-0" passes,
// ".zelto-12-" and ".zelto-1-2-3" do not. ".zelto-whole" fails at its "w", which is what keeps
// Sweep from removing a complete copy.
bool HasSuffix(const system::PathChar* rest) {
  for (const char* c = ".zelto-"; *c != '\0'; ++c, ++rest)
    if (*rest != static_cast<system::PathChar>(*c)) return false;
  int groups = 0;
  for (bool digits = false;; ++rest) {
    if (*rest >= '0' && *rest <= '9') {
      digits = true;
      continue;
    }
    if (!digits) return false;
    ++groups;
    if (*rest == 0) return groups == 2;
    if (*rest != '-' || groups == 2) return false;
    digits = false;
  }
}

// What SweepEntry needs, passed through listFolder's untyped context. The pointers are borrowed
// from Sweep's arguments.
struct Search {
  const system::PathChar* base;
  std::size_t baseLength;
  const std::uint64_t* bulletinOwner;
  const system::Path* folder;
};

void SweepEntry(const system::PathChar* name, void* context) {
  const Search& search = *static_cast<const Search*>(context);
  // The length check keeps the comparison below within the name.
  if (name[0] != '.' || Length(name) <= search.baseLength + 1) return;
  for (std::size_t i = 0; i < search.baseLength; ++i)
    if (name[1 + i] != search.base[i]) return;
  if (!HasSuffix(name + 1 + search.baseLength)) return;
  system::Path left;
  const std::size_t folderLength = Length(search.folder->text);
  const std::size_t nameLength = Length(name);
  if (folderLength + 1 + nameLength >= system::kPathMax) return;
  std::memcpy(left.text, search.folder->text, folderLength * sizeof(system::PathChar));
  std::size_t at = folderLength;
  // Reads the character before the end, so the folder must not be empty; FolderOf gives "." rather
  // than an empty one.
  if (!system::IsSeparator(left.text[at - 1])) left.text[at++] = '/';
  std::memcpy(left.text + at, name, (nameLength + 1) * sizeof(system::PathChar));
  // Starts as held, since MadeByZelto leaves it untouched on its early returns.
  bool held = true;
  if (MadeByZelto(left.text, search.bulletinOwner, held) && !held) (void)system::call::remove(left.text);
}

}  // namespace

Aside& Entry(int number) { return gAsides->list[number - 1]; }

// Entry 2 is given without a look at its flag: this relies on no more than two bulletins being
// under way.
int Free() { return gAsides->list[0].pending.load() ? 2 : 1; }

void Remove(int number) {
  Entries* entries = gAsides.IfUsed();
  if (entries == nullptr) return;  // no file written aside yet
  Aside& aside = entries->list[number - 1];
  // The exchange tests and clears the flag in one step, so a signal handler and the code it
  // interrupts cannot both claim the file.
  if (aside.pending.exchange(false)) (void)system::call::remove(aside.path.text);
}

// The folder keeps its trailing separator: "art/night.ans" gives "art/" and 4, while "night.ans"
// gives "." and 0.
std::size_t FolderOf(const system::Path& path, system::Path& folder) {
  const std::size_t length = system::FolderLength(path.text);
  if (length == 0) {
    folder.text[0] = '.';
    folder.text[1] = 0;
  } else {
    std::memcpy(folder.text, path.text, length * sizeof(system::PathChar));
    folder.text[length] = 0;
  }
  return length;
}

namespace {

struct Process {
  bool asked = false;
  std::uint64_t number = 0;
};
PerRun<Process> gProcess;

// The run's process number, asked once a run.
std::uint64_t ProcessNumber() {
  if (!gProcess->asked) {
    (void)system::call::processNumber(gProcess->number);
    // Set even when the call fails, so that every aside of a run carries the same number.
    gProcess->asked = true;
  }
  return gProcess->number;
}

}  // namespace

// ".zelto-PID-N": hidden from file lists, and telling whose it is should a
// run be killed outright and leave it.
bool AsideName(const system::Path& final, const system::Path& folder, unsigned attempt, system::Path& name) {
  // Room for the 7 characters of the prefix, 20 digits of a 64-bit number, a dash and 10 digits of
  // the attempt. Compose adds the closing zero.
  system::PathChar suffix[48];
  system::PathChar* out = suffix;
  for (const char* c = ".zelto-"; *c != '\0'; ++c) *out++ = static_cast<system::PathChar>(*c);
  out = PutDecimal(out, ProcessNumber());
  *out++ = '-';
  out = PutDecimal(out, attempt);
  return Compose(final, folder, suffix, static_cast<std::size_t>(out - suffix), name);
}

bool WholeCopyName(const system::Path& final, const system::Path& folder, system::Path& name) {
  system::PathChar suffix[16];
  std::size_t length = 0;
  for (const char* c = ".zelto-whole"; *c != '\0'; ++c) suffix[length++] = static_cast<system::PathChar>(*c);
  return Compose(final, folder, suffix, length, name);
}

// The cheap refusals come first, from facts taken without following a link; the file is opened
// only once its mark, owner and kind fit.
bool MadeByZelto(const system::PathChar* path, const std::uint64_t* bulletinOwner, bool& held) {
  system::Facts facts;
  if (system::call::factsAt(path, system::Follow::kNo, facts) != 0 || facts.kind != system::Kind::kRegular ||
      facts.links != 1 || !facts.markedAside)
    return false;
  system::Account account;
  if (accounts::RunAccount(account) != 0) return false;
  // The bulletin's owner counts only for a run as root; any other run accepts its own files alone.
  const bool bulletins = bulletinOwner != nullptr && account.number == 0 && facts.owner == *bulletinOwner;
  if (facts.owner != account.number && !bulletins) return false;
  if (left_alone::Forbidden(facts, false) != Cause::kNone) return false;
  // A run still writing one holds it locked to its end, whichever board it
  // is; the lock goes with the file's close.
  system::Handle file{};
  system::Facts opened;
  if (system::call::open(path, system::Access::kRead, file, opened) != 0) return false;
  // The name may have passed to another file between the look and the open; such a file is
  // reported as held and not zelto's.
  const bool same = opened.identity == facts.identity;
  // A lock that cannot be had for whatever reason counts as held, so in doubt the file stays.
  held = !same || system::call::lockFile(file) != 0;
  (void)system::call::close(file);
  return same;
}

// A folder that cannot be listed is passed over silently: its leftovers stay and the caller goes
// on.
void Sweep(const system::Path& final, const std::uint64_t* bulletinOwner, const system::Path& folder) {
  Search search{nullptr, 0, bulletinOwner, &folder};
  search.baseLength = BaseOf(final, search.base);
  (void)system::call::listFolder(folder.text, SweepEntry, &search);
}

}  // namespace zelto::platform::asides
