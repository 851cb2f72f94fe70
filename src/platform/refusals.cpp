// Why the system refused the run a file, for the words of a failure: the
// kernel's protections, the read-only user file, and the account of the run
// with the owner and mode (POSIX) or the permissions (Windows) that keep it
// out.
#include <algorithm>
#include <cstring>

#include "platform/accounts.hpp"
#include "platform/decimal.hpp"
#include "platform/errors.hpp"
#include "platform/findings.hpp"
#include "platform/kernel_protections.hpp"

namespace zelto::platform::findings {
namespace {

// The POSIX mode bit that lets a file's group write it.
constexpr unsigned kGroupWrites = 0020;

// Texts laid one after another in the caller's buffer.
class Store {
 public:
  Store(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  // `text` with a NUL after it, or an empty text when it does not fit.
  std::string_view Keep(std::string_view text) {
    if (text.size() + 1 > size_ - used_) return {};
    char* at = buffer_ + used_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    used_ += text.size() + 1;
    return {at, text.size()};
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// "nobody", or "user 65534" for a number the account file does not name.
std::string_view Account(Store& store, const system::PathChar* file, const char* kind, std::uint64_t number) {
  char name[128];
  std::string_view known = accounts::NameOf(file, number, name, sizeof name);
  if (!known.empty()) return store.Keep(known);
  char text[64];
  const std::string_view kindText(kind);
  std::copy(kindText.begin(), kindText.end(), text);
  std::size_t length = kindText.size();
  text[length++] = ' ';
  const char* end = PutDecimal(text + length, number);
  return store.Keep({text, static_cast<std::size_t>(end - text)});
}

std::size_t Length(const system::PathChar* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The account the run is: as its logon names it (Windows), or by the
// account file's name for its number.
std::string_view AccountName(Store& store, const system::Account& account) {
  if (system::kOwnersAndModes) return Account(store, system::kAccountNames, "user", account.number);
  char name[4 * sizeof account.name / sizeof account.name[0]];
  const std::size_t length = Length(account.name);
  if (length == 0) return {};
  return store.Keep({name, system::WordsOf(account.name, length, name, sizeof name)});
}

}  // namespace

std::string_view RunAccount(char* buffer, std::size_t size) {
  system::Account account;
  if (system::call::account(account) != 0) return {};
  Store store(buffer, size);
  return AccountName(store, account);
}

// The read-only attribute, or a write that the system refuses to this run
// or to the disk.
bool ReadableButNotWritable(const char* path) {
  system::Path native;
  if (path[0] == '\0' || !system::ToPath(path, native) || system::call::allows(native.text, system::Right::kRead) != 0)
    return false;
  system::Facts facts;
  if (system::call::factsAt(native.text, system::Follow::kYes, facts) == 0 && facts.readOnly) return true;
  return system::NotWritable(system::call::allows(native.text, system::Right::kWrite));
}

bool OnReadOnlyDisk(const char* path) {
  system::Path native;
  if (path[0] == '\0' || !system::ToPath(path, native)) return false;
  system::Facts facts;
  if (system::call::factsAt(native.text, system::Follow::kYes, facts) == 0)
    return system::ErrorNumber(system::call::allows(native.text, system::Right::kWrite)) == kWriteProtected;
  std::size_t end = system::FolderLength(native.text);
  system::Path folder = native;
  if (end == 0) folder.text[end++] = '.';
  folder.text[end] = 0;
  return system::ErrorNumber(system::call::allows(folder.text, system::Right::kMakeFileIn)) == kWriteProtected;
}

KernelProtection ProtectionOf(const char* path) {
  system::Path native;
  system::Facts facts;
  if (path[0] == '\0' || !system::ToPath(path, native) ||
      system::call::factsAt(native.text, system::Follow::kNo, facts) != 0)
    return KernelProtection::kNone;
  if (facts.link && kernel::Protects(native.text, facts, kernel::Setting::kLinks)) return KernelProtection::kLink;
  if (facts.kind == system::Kind::kRegular && kernel::Protects(native.text, facts, kernel::Setting::kFiles))
    return KernelProtection::kFile;
  return KernelProtection::kNone;
}

// A program that holds the file open without letting others write it, the
// read-only attribute, or else what the system's own permissions say of the
// file, or of its folder when there is no file yet: they are told only when
// they are what keeps the run out, when the system does refuse this account
// the write.
Refused WhyRefused(int error, const char* path, char* buffer, std::size_t size, system::Right right) {
  Refused refused;
  if (path[0] == '\0') return refused;
  if (system::HeldOpen(error)) {
    refused.kind = Refusal::kHeldOpen;
    return refused;
  }
  system::Path native;
  if (!system::Refused(error) || !system::ToPath(path, native)) return refused;
  Store store(buffer, size);
  system::Facts facts;
  if (int looked = system::call::factsAt(native.text, system::Follow::kYes, facts)) {
    if (!system::Missing(looked)) return refused;
    // No file yet: the run may not make one in its folder, as the path
    // names it, without the separators after it but for a root's.
    std::size_t end = system::FolderLength(native.text);
    while (end > 1 && system::IsSeparator(native.text[end - 1]) && !system::EndsDrive(native.text, end - 1)) --end;
    refused.ofFolder = true;
    system::Path folder = native;
    if (end > 0) {
      refused.folder = store.Keep({path, end});
      if (refused.folder.empty()) return {};
    } else {
      folder.text[0] = '.';
      end = 1;
    }
    folder.text[end] = 0;
    if (system::call::factsAt(folder.text, system::Follow::kYes, facts) != 0 ||
        system::call::allows(folder.text, system::Right::kMakeFileIn) != system::kAccessRefused)
      return {};
  } else {
    if (right == system::Right::kWrite && facts.readOnly && facts.kind != system::Kind::kFolder) {
      refused.kind = Refusal::kReadOnlyAttribute;
      return refused;
    }
    if (facts.kind == system::Kind::kFolder || system::call::allows(native.text, right) != system::kAccessRefused)
      return {};
  }
  system::Account account;
  if (system::call::account(account) != 0) return {};
  refused.account = AccountName(store, account);
  if (refused.account.empty()) return {};
  if (!system::kOwnersAndModes) {
    refused.kind = Refusal::kPermissions;
    return refused;
  }
  refused.kind = Refusal::kOwnerAndMode;
  refused.owner = Account(store, system::kAccountNames, "user", facts.owner);
  if ((facts.mode & kGroupWrites) != 0) refused.group = Account(store, system::kGroupNames, "group", facts.group);
  refused.mode = facts.mode;
  return refused;
}

}  // namespace zelto::platform::findings
