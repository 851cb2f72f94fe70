// A bulletin replaced whole: written aside, beside the old one, and renamed
// over it when complete (Close), or written where it is when the new file
// could not take the old one's place.
#include "platform/bulletin_file.hpp"

#include <cstring>

#include "platform/asides.hpp"
#include "platform/decimal.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/kernel_protections.hpp"
#include "platform/left_alone.hpp"
#include "platform/process.hpp"
#include "platform/run_state.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform {
namespace {

struct Entries {
  asides::Aside list[asides::kCount];
};
PerRun<Entries> gAsides;

std::size_t Length(const system::PathChar* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// "folder/.name.zelto-PID-N" beside "folder/name": hidden from file lists,
// and telling whose it is should a run be killed outright and leave it.
bool AsideName(const system::Path& final, unsigned attempt, system::Path& name) {
  const std::size_t folder = system::FolderLength(final.text);
  const system::PathChar* base = final.text + folder;
  std::size_t baseLength = Length(base);
  if (baseLength > 200) baseLength = 200;  // room for the suffix within a name's 255 characters
  system::PathChar suffix[48];
  system::PathChar* out = suffix;
  for (const char* c = ".zelto-"; *c != '\0'; ++c) *out++ = static_cast<system::PathChar>(*c);
  std::uint64_t process = 0;
  (void)system::call::processNumber(process);
  out = PutDecimal(out, process);
  *out++ = '-';
  out = PutDecimal(out, attempt);
  auto suffixLength = static_cast<std::size_t>(out - suffix);
  if (folder + 1 + baseLength + suffixLength >= system::kPathMax) return false;
  std::memcpy(name.text, final.text, folder * sizeof(system::PathChar));
  name.text[folder] = '.';
  std::memcpy(name.text + folder + 1, base, baseLength * sizeof(system::PathChar));
  std::memcpy(name.text + folder + 1 + baseLength, suffix, suffixLength * sizeof(system::PathChar));
  name.text[folder + 1 + baseLength + suffixLength] = 0;
  return true;
}

// Removes what earlier runs, killed before they could, left of their work
// on the bulletin `final`: its files written aside that no run holds
// locked. A run still writing one holds it locked to its end, whichever
// board it is.
struct Sweep {
  const system::PathChar* base;  // the bulletin's name, as its asides carry it
  std::size_t baseLength;
  std::size_t folderLength;
  const system::Path* final;
};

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

void SweepEntry(const system::PathChar* name, void* context) {
  const Sweep& sweep = *static_cast<const Sweep*>(context);
  if (name[0] != '.' || Length(name) <= sweep.baseLength + 1) return;
  for (std::size_t i = 0; i < sweep.baseLength; ++i)
    if (name[1 + i] != sweep.base[i]) return;
  if (!HasSuffix(name + 1 + sweep.baseLength)) return;
  system::Path left;
  const std::size_t nameLength = Length(name);
  if (sweep.folderLength + nameLength >= system::kPathMax) return;
  std::memcpy(left.text, sweep.final->text, sweep.folderLength * sizeof(system::PathChar));
  std::memcpy(left.text + sweep.folderLength, name, (nameLength + 1) * sizeof(system::PathChar));
  system::Facts facts;
  if (system::call::factsAt(left.text, system::Follow::kNo, facts) != 0 || facts.kind != system::Kind::kRegular) return;
  system::Handle file{};
  if (system::call::open(left.text, system::Access::kRead, file) != 0) return;
  const bool abandoned = system::call::lockFile(file) == 0;
  (void)system::call::close(file);
  if (abandoned) (void)system::call::remove(left.text);
}

void SweepAsides(const system::Path& final) {
  system::Path folder;
  const std::size_t length = asides::FolderOf(final, folder);
  std::size_t baseLength = Length(final.text + length);
  if (baseLength > 200) baseLength = 200;
  Sweep sweep{final.text + length, baseLength, length, &final};
  (void)system::call::listFolder(folder.text, SweepEntry, &sweep);
}

}  // namespace

asides::Aside& asides::Entry(int number) { return gAsides->list[number - 1]; }

int asides::Free() { return gAsides->list[0].pending.load() ? 2 : 1; }

void asides::Remove(int number) {
  Entries* entries = gAsides.IfUsed();
  if (entries == nullptr) return;  // no file written aside yet
  Aside& aside = entries->list[number - 1];
  if (aside.pending.exchange(false)) (void)system::call::remove(aside.path.text);
}

std::size_t asides::FolderOf(const system::Path& path, system::Path& folder) {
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

Outcome BulletinFile::OpenAlready(system::Handle file) {
  // Standard output sent to the user file would write it all the same.
  if (Cause cause = left_alone::ForbiddenOpen(file, true); cause != Cause::kNone)
    return {kAccessDenied, Op::kCreate, cause};
  return Opened(file, true);
}

Outcome BulletinFile::Replace(const char* path) {
  if (open_) return {kAccessDenied, Op::kCreate, Cause::kAlreadyOpen};
  if (path[0] == '\0') {
    if (!process::StandardStreamOpen(1)) return {kNotOpen, Op::kCreate, Cause::kStreamClosed};
    return OpenAlready(system::StandardStream(1));
  }
  system::Path wanted;
  if (!system::ToPath(path, wanted)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  int number = 0;
  system::Handle descriptor{};
  bool wasGiven = false;
  if (system::NamesDescriptor(wanted.text, number, descriptor, wasGiven)) {
    if (!wasGiven) return {kNotOpen, Op::kCreate, number < 3 ? Cause::kStreamClosed : Cause::kNotGiven};
    return OpenAlready(descriptor);
  }
  system::Path final;
  if (int error = kernel::FinalName(wanted.text, final)) return SystemFailure(error, Op::kCreate, wanted.text);
  system::Facts old;
  int error = system::call::factsAt(final.text, system::Follow::kYes, old);
  const bool exists = error == 0;
  if (!exists && !system::Missing(error)) return SystemFailure(error, Op::kCreate, final.text);
  if (exists) {
    if (Cause cause = left_alone::Forbidden(old, true); cause != Cause::kNone)
      return {kAccessDenied, Op::kCreate, cause};
    if (old.kind != system::Kind::kRegular) return Rewrite(final);
    // Written aside or not, a bulletin that the run may not write stays as
    // it is: its protection is the sysop's word.
    bool mayReplace = true;
    if ((error = kernel::MayWrite(final.text, old, mayReplace))) return SystemFailure(error, Op::kCreate, final.text);
    // A new file would not be the one the other names show, nor one that
    // the run may put in the old one's place.
    if (!mayReplace || old.links > 1) return Rewrite(final);
  }
  SweepAsides(final);
  return Aside(final, exists ? &old : nullptr);
}

Outcome BulletinFile::Aside(const system::Path& final, const system::Facts* old) {
  const int number = asides::Free();
  asides::Aside& aside = asides::Entry(number);
  aside.final = final;
  system::Handle file{};
  int error = 0;
  {
    // A signal between the making of the file and its noting would leave it.
    SignalsDeferred deferred;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      if (!AsideName(final, attempt, aside.path)) {
        error = system::kNameTooLong;
        break;
      }
      error = system::call::createNew(aside.path.text, old != nullptr ? &old->readers : nullptr, file);
      if (!system::AlreadyExists(error)) break;
    }
    if (error == 0) {
      aside.pending.store(true);
      // Held to its end, so that no later run takes it for one abandoned.
      (void)system::call::lockFile(file);
    }
  }
  if (error != 0) {
    // A folder where the run may not make a file, but the bulletin in it is
    // the run's to write: written where it is.
    if (old != nullptr && system::Refused(error)) return Rewrite(final);
    return SystemFailure(error, Op::kCreate, final.text);
  }
  asideEntry_ = number;
  aside_ = true;
  system::Facts made;
  if (Outcome outcome = Opened(file, false, &made)) {
    Discard();
    return outcome;
  }
  if (old == nullptr) return Outcome::Ok();
  // Who may read the bulletin: its owner and group where the run may give
  // them, else its group alone; its mode; its ACL and other attributes.
  // A new file that cannot carry them all would change who may read the
  // bulletin, so it is written where it is instead.
  if (system::call::setOwner(file_, old->readers) != 0) (void)system::call::setGroup(file_, old->readers);
  (void)system::call::setMode(file_, old->readers);
  const int attributes = system::call::copyAttributes(file_, final.text);
  if (int unknown = system::call::facts(file_, made)) {
    Discard();
    return SystemFailure(unknown, Op::kCreate, final.text);
  }
  if (attributes == 0 && system::SameReaders(made.readers, old->readers)) return Outcome::Ok();
  Discard();
  return Rewrite(final);
}

// The bulletin written where it is, emptied first.
Outcome BulletinFile::Rewrite(const system::Path& final) {
  system::Handle file{};
  if (int error = system::call::open(final.text, system::Access::kRewrite, file))
    return SystemFailure(error, Op::kCreate, final.text);
  return Opened(file, false);
}

BulletinFile::~BulletinFile() { Discard(); }

void BulletinFile::Discard() {
  CloseQuietly();
  if (asideEntry_ != 0) asides::Remove(asideEntry_);
  asideEntry_ = 0;
  aside_ = false;
}

Outcome BulletinFile::Close() {
  if (!open_) return {kNotOpen, Op::kClose, Cause::kSystem, system::kBadHandle};
  if (Outcome outcome = WriteOutBuffer()) {
    Discard();
    return outcome;
  }
  // Standard output is never closed.
  if (standardOutput_) {
    ForgetHandle();
    return Outcome::Ok();
  }
  const int aside = asideEntry_;
  if (aside != 0) {
    // The new bulletin on disk before it takes the old one's place, so that
    // a crash leaves one or the other whole.
    if (int error = system::call::sync(file_)) {
      Discard();
      return SystemFailure(error, Op::kClose);
    }
  }
  asideEntry_ = 0;
  aside_ = false;
  ForgetHandle();
  int error = system::call::close(file_);
  if (aside == 0) return error != 0 ? SystemFailure(error, Op::kClose) : Outcome::Ok();
  asides::Aside& entry = asides::Entry(aside);
  if (error == 0) error = PutInPlace(aside);
  asides::Remove(aside);
  if (error != 0) return SystemFailure(error, Op::kClose, entry.final.text);
  return Outcome::Ok();
}

int BulletinFile::PutInPlace(int aside) {
  asides::Aside& entry = asides::Entry(aside);
  int error = system::call::rename(entry.path.text, entry.final.text);
  if (error == 0) {
    entry.pending.store(false);
  } else if (system::RenameRefused(error)) {
    // A bulletin that is a mount point of its own, or one in a folder that
    // lets the run write it but not replace it: written where it is, as
    // an editor writes a file it cannot replace.
    if ((error = CopyInto(entry.path.text, entry.final.text))) return error;
  } else {
    return error;
  }
  // The new name on disk too, before the run says it is done: after a power
  // cut the bulletin is tonight's. A folder the run may not read cannot be
  // put on disk by it; its entries go with the file system's next commit.
  system::Path folder;
  (void)asides::FolderOf(entry.final, folder);
  error = system::call::syncFolder(folder.text);
  return system::Refused(error) ? 0 : error;
}

int BulletinFile::CopyInto(const system::PathChar* from, const system::PathChar* to) {
  system::Handle in{};
  if (int error = system::call::open(from, system::Access::kRead, in)) return error;
  system::Handle out{};
  int error = system::call::open(to, system::Access::kRewrite, out);
  if (error != 0) {
    (void)system::call::close(in);
    return error;
  }
  for (std::size_t got = 1; error == 0 && got > 0;) {
    error = system::call::read(in, buffer_.data(), buffer_.size(), got);
    if (error == 0 && got > 0) {
      // A file that takes nothing more is a full disk, as the system says it.
      const WholeWrite written = WriteAll(out, buffer_.data(), got);
      error = written.full ? system::kDiskFull : written.error;
    }
  }
  if (error == 0) error = system::call::sync(out);
  const int closed = system::call::close(out);
  (void)system::call::close(in);
  if (error == 0) error = closed;
  return error;
}

}  // namespace zelto::platform
