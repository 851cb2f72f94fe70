// A bulletin replaced whole. Every bulletin on a disk is first written
// aside, complete, and put on disk; then it takes the bulletin's place by
// a rename (yesterday's or tonight's whole at every moment), or, where a new
// file cannot take it (more than one name, who may read it that a new file
// cannot carry, a mount point of its own, a folder that lets the run write
// the bulletin but not replace it), it is copied into the bulletin, its
// complete copy kept beside it until the bulletin holds it all. A device, a
// FIFO and a descriptor the run was given are written as they are.
#include "platform/bulletin_file.hpp"

#include <cstring>

#include "platform/accounts.hpp"
#include "platform/asides.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/kernel_protections.hpp"
#include "platform/left_alone.hpp"
#include "platform/process.hpp"
#include "platform/whole_writes.hpp"

namespace zelto::platform {
namespace {

std::size_t Length(const system::PathChar* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool SamePath(const system::Path& one, const system::Path& other) {
  std::size_t at = 0;
  while (one.text[at] != 0 && one.text[at] == other.text[at]) ++at;
  return one.text[at] == other.text[at];
}

// What the first look at a bulletin's name found, where it is (a link is
// looked at, not followed): a name that is no link, or none at all, needs
// no second look.
struct FirstLook {
  bool made = false;
  int error = 0;
  system::Facts facts{};
};

// Whether `path` names a descriptor of the run's own however it is spelt
// ("/dev/fd//1", "//dev/stdout", "/proc/thread-self/fd/1"): a name of
// digits in one of the system's folders of descriptors, reached through
// any links on the way. `number` is the descriptor.
// A folder of descriptors that cannot be looked at (but for one the system
// does not have) leaves the question open: `error` says why, and the run
// stops rather than take a descriptor's name for a file's. The folders are
// looked at only for a name of digits.
bool NamesDescriptor(const system::PathChar* path, int& number, int& error, FirstLook& first) {
  error = 0;
  if (system::kDescriptorFolderCount == 0) return false;
  system::Identity folders[4];
  std::size_t known = 0;
  bool looked = false;
  auto lookAtFolders = [&]() {
    looked = true;
    for (std::size_t i = 0; i < system::kDescriptorFolderCount && known < 4; ++i) {
      system::Facts facts;
      const int found = system::call::factsAt(system::kDescriptorFolders[i], system::Follow::kYes, facts);
      if (found == 0) {
        folders[known++] = facts.identity;
      } else if (!system::Missing(found)) {
        error = found;
        return false;
      }
    }
    return true;
  };
  system::Path name;
  const std::size_t length = Length(path);
  if (length >= system::kPathMax) return false;
  std::memcpy(name.text, path, (length + 1) * sizeof(system::PathChar));
  for (int hops = 0; hops < 40; ++hops) {
    const std::size_t folder = system::FolderLength(name.text);
    const system::PathChar* last = name.text + folder;
    int digits = 0;
    int value = 0;
    for (const system::PathChar* c = last; *c != 0 && digits <= 4; ++c, ++digits) {
      if (*c < '0' || *c > '9') {
        digits = 5;
        break;
      }
      value = value * 10 + static_cast<int>(*c - '0');
    }
    if (digits > 0 && digits <= 4 && folder > 0) {
      if (!looked && !lookAtFolders()) return false;
      system::Path parent;
      std::memcpy(parent.text, name.text, folder * sizeof(system::PathChar));
      parent.text[folder] = 0;
      system::Facts facts;
      const int found = system::call::factsAt(parent.text, system::Follow::kYes, facts);
      if (found != 0 && !system::Missing(found)) {
        error = found;
        return false;
      }
      if (found == 0)
        for (std::size_t i = 0; i < known; ++i)
          if (facts.identity == folders[i]) {
            number = value;
            return true;
          }
    }
    // Every name on the way is looked at; one that cannot be leaves the
    // question open, as a folder of descriptors does.
    system::Facts facts;
    const int found = system::call::factsAt(name.text, system::Follow::kNo, facts);
    if (hops == 0) first = {true, found, facts};
    if (found != 0) {
      if (!system::Missing(found)) error = found;
      return false;
    }
    if (!facts.link) return false;
    system::Path target;
    if (const int read = system::call::readLink(name.text, target)) {
      error = read;
      return false;
    }
    const std::size_t targetLength = Length(target.text);
    const std::size_t keep = system::IsSeparator(target.text[0]) ? 0 : folder;
    if (keep + targetLength >= system::kPathMax) return false;
    std::memcpy(name.text + keep, target.text, (targetLength + 1) * sizeof(system::PathChar));
  }
  return false;
}

// Copies the complete file `from`, open and read from its start, into the
// file that `final` names, which must still be `bulletin` (the one the run
// decided to write in place) and no file the run leaves alone: its bytes
// written over from the start, then cut to their length, then put on disk.
// Nothing is cut before all of it is there.
int CopyInto(system::Handle from, const system::Path& final, const system::Identity& bulletin, unsigned char* buffer,
             std::size_t size, Cause& cause) {
  system::Handle out{};
  system::Facts facts;
  if (int error = system::call::open(final.text, system::Access::kRewrite, out, facts)) return error;
  if (Cause found = left_alone::Forbidden(facts, true); found != Cause::kNone || !(facts.identity == bulletin)) {
    cause = found != Cause::kNone ? found : Cause::kChangedName;
    (void)system::call::close(out);
    return 0;
  }
  int error = system::call::seek(from, 0);
  std::uint64_t length = 0;
  for (std::size_t got = 1; error == 0 && got > 0;) {
    error = system::call::read(from, buffer, size, got);
    if (error == 0 && got > 0) {
      // A file that takes nothing more is a full disk, as the system says it.
      const WholeWrite written = WriteAll(out, buffer, got);
      error = written.full ? system::kDiskFull : written.error;
      length += got;
    }
  }
  if (error == 0) error = system::call::truncate(out, length);
  if (error == 0) error = system::call::sync(out);
  const int closed = system::call::close(out);
  return error != 0 ? error : closed;
}

// The folder's entries on disk, before the run says it is done: after a
// power cut the bulletin is tonight's. A folder the run may not read
// cannot be put on disk by it; its entries go with the file system's next
// commit.
int SyncFolderOf(const system::Path& path) {
  system::Path folder;
  (void)asides::FolderOf(path, folder);
  const int error = system::call::syncFolder(folder.text);
  return system::Refused(error) ? 0 : error;
}

// The bulletin is in place already when its folder cannot be put on disk:
// the words say so, at the location of the bulletin's close. The board's
// own folder changes once more after the bulletins, when the clean-up
// removes the work files, and is put on disk after that, once.
Outcome FolderOnDisk(const system::Path& final) {
  if (system::FolderLength(final.text) == 0) return Outcome::Ok();
  const int error = SyncFolderOf(final);
  if (error == 0) return Outcome::Ok();
  Outcome outcome = SystemFailure(error, Op::kClose, final.text);
  outcome.cause = Cause::kFolderEntries;
  return outcome;
}

}  // namespace

Outcome BulletinFile::OpenAlready(system::Handle file) {
  // Standard output sent to the user file would write it all the same.
  if (Cause cause = left_alone::ForbiddenOpen(file, true); cause != Cause::kNone)
    return {kAccessDenied, Op::kCreate, cause};
  return Opened(file, true);
}

namespace {

// What Replace decides of a bulletin's path before it makes anything: the
// way the bulletin goes, the name it finally has, yesterday's facts, and a
// descriptor it is written through.
struct Decision {
  BulletinWay way = BulletinWay::kNew;
  system::Path final;  // not cleared whole: Decide writes it
  system::Facts old{};
  system::Handle descriptor{};
  int missing = 0;  // what the system said of a bulletin not there yet
};

Outcome Decide(const char* path, Decision& decision) {
  decision.final.text[0] = 0;
  if (path[0] == '\0') {
    if (!process::StandardStreamOpen(1)) return {kNotOpen, Op::kCreate, Cause::kStreamClosed};
    decision.way = BulletinWay::kStandardOutput;
    decision.descriptor = system::StandardStream(1);
    return Outcome::Ok();
  }
  system::Path wanted;
  if (!system::ToPath(path, wanted)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  int looked = 0;
  FirstLook first;
  if (int number = 0; NamesDescriptor(wanted.text, number, looked, first)) {
    system::Handle descriptor{};
    if (!system::GivenHandle(number, descriptor) && !(number < 3 && process::StandardStreamOpen(number)))
      return {kNotOpen, Op::kCreate, number < 3 ? Cause::kStreamClosed : Cause::kNotGiven};
    if (number < 3) descriptor = system::StandardStream(number);
    decision.way = number == 1 ? BulletinWay::kStandardOutput : BulletinWay::kGivenDescriptor;
    decision.descriptor = descriptor;
    return Outcome::Ok();
  }
  if (looked != 0) return SystemFailure(looked, Op::kCreate, wanted.text);
  system::Path& final = decision.final;
  system::Facts& old = decision.old;
  int error = 0;
  if (first.made && (first.error != 0 || !first.facts.link)) {
    // The name itself is the bulletin's, or there is none yet.
    final = wanted;
    old = first.facts;
    error = first.error;
  } else if ((error = kernel::FinalName(wanted.text, final, &looked, &old))) {
    return SystemFailure(error, Op::kCreate, wanted.text);
  } else {
    error = looked;
  }
  const bool exists = error == 0;
  if (!exists && !system::Missing(error)) return SystemFailure(error, Op::kCreate, final.text);
  decision.way = BulletinWay::kNew;
  if (!exists) {
    decision.missing = error;
    return Outcome::Ok();
  }
  if (Cause cause = left_alone::Forbidden(old, true); cause != Cause::kNone) return {kAccessDenied, Op::kCreate, cause};
  if (old.kind != system::Kind::kRegular) {
    decision.way = BulletinWay::kAsItIs;
    return Outcome::Ok();
  }
  // Written aside or not, a bulletin that the run may not write stays as
  // it is: its protection is the sysop's word.
  bool mayReplace = true;
  if ((error = kernel::MayWrite(final.text, old, mayReplace))) return SystemFailure(error, Op::kCreate, final.text);
  // A new file would not be the one the other names show, nor one that
  // the run may put in the old one's place.
  decision.way = !mayReplace || old.links > 1 ? BulletinWay::kCopiedInto : BulletinWay::kRenamedOver;
  return Outcome::Ok();
}

}  // namespace

Outcome BulletinFile::Replace(const char* path) {
  if (open_) return {kAccessDenied, Op::kCreate, Cause::kAlreadyOpen};
  inPlace_ = false;
  Decision decision;
  if (Outcome outcome = Decide(path, decision)) return outcome;
  switch (decision.way) {
    case BulletinWay::kStandardOutput:
    case BulletinWay::kGivenDescriptor: return OpenAlready(decision.descriptor);
    case BulletinWay::kAsItIs: return Stream(decision.final);
    case BulletinWay::kNew: return Aside(decision.final, nullptr);
    case BulletinWay::kRenamedOver:
    case BulletinWay::kCopiedInto: break;
  }
  inPlace_ = decision.way == BulletinWay::kCopiedInto;
  bulletin_ = decision.old.identity;
  return Aside(decision.final, &decision.old);
}

namespace {

// Whether `final` is one of `names` in the board's folder: a work file that
// the run makes, and notes as its own, before it comes to the bulletins.
bool NamesWorkFile(const system::Path& final, const char* const* names, std::size_t count) {
  const std::size_t folder = system::FolderLength(final.text);
  system::Path beside;
  (void)asides::FolderOf(final, beside);
  system::Facts there;
  system::Facts board;
  const system::PathChar here[] = {'.', 0};
  if (system::call::factsAt(beside.text, system::Follow::kYes, there) != 0 ||
      system::call::factsAt(here, system::Follow::kYes, board) != 0 || !(there.identity == board.identity))
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    system::Path name;
    if (!system::ToPath(names[i], name)) continue;
    std::size_t at = 0;
    while (name.text[at] != 0 && name.text[at] == final.text[folder + at]) ++at;
    if (name.text[at] == 0 && final.text[folder + at] == 0) return true;
  }
  return false;
}

}  // namespace

Outcome WayOfBulletin(const char* path, const char* const* workFiles, std::size_t workFileCount, BulletinWay& way) {
  Decision decision;
  if (Outcome outcome = Decide(path, decision)) return outcome;
  way = decision.way;
  const bool onDisk = way == BulletinWay::kNew || way == BulletinWay::kRenamedOver || way == BulletinWay::kCopiedInto;
  if (onDisk && NamesWorkFile(decision.final, workFiles, workFileCount))
    return {kAccessDenied, Op::kCreate, Cause::kWorkFileName};
  const bool exists = way == BulletinWay::kRenamedOver || way == BulletinWay::kCopiedInto;
  if (way == BulletinWay::kStandardOutput || way == BulletinWay::kGivenDescriptor) {
    // Standard output sent to the user file would write it all the same.
    if (Cause cause = left_alone::ForbiddenOpen(decision.descriptor, true); cause != Cause::kNone)
      return {kAccessDenied, Op::kCreate, cause};
    return Outcome::Ok();
  }
  if (way == BulletinWay::kAsItIs) {
    // A device, a FIFO or a folder is opened for writing only by the run:
    // the system says whether it may be. Whether a FIFO has a reader is
    // known only by opening it, which its reader would see as a writer come
    // and gone: --check leaves that to the run.
    bool mayReplace = true;
    if (int error = kernel::MayWrite(decision.final.text, decision.old, mayReplace))
      return SystemFailure(error, Op::kCreate, decision.final.text);
    return Outcome::Ok();
  }
  // The aside beside the bulletin, else in the board's folder, as Aside
  // makes it: a folder that takes no new file is a failure of the create,
  // but for a bulletin that is there to be written in place.
  system::Path beside;
  (void)asides::FolderOf(decision.final, beside);
  int error = system::call::allows(beside.text, system::Right::kMakeFileIn);
  if (error != 0 && exists && system::Refused(error)) {
    const system::PathChar board[] = {'.', 0};
    error = system::call::allows(board, system::Right::kMakeFileIn);
    if (error == 0) way = BulletinWay::kCopiedInto;
  }
  // A folder that is not there is said of the bulletin's name as its
  // create would say it (Windows tells a missing folder from a missing
  // file by the name it looks for).
  if (error != 0 && system::Missing(error) && decision.missing != 0) error = decision.missing;
  if (error != 0) return SystemFailure(error, Op::kCreate, decision.final.text);
  if (way != BulletinWay::kRenamedOver) return Outcome::Ok();
  // A rename the system refuses is a copy into the bulletin; so is a new
  // file that cannot be given yesterday's owner, which only root, or the
  // owner itself, may give it.
  if (system::RenameRefused(system::call::mayRemove(decision.final.text))) way = BulletinWay::kCopiedInto;
  system::Account account;
  if (system::kOwnersAndModes && accounts::RunAccount(account) == 0 && account.number != 0 &&
      account.number != decision.old.owner)
    way = BulletinWay::kCopiedInto;
  return Outcome::Ok();
}

Outcome BulletinFile::Aside(const system::Path& final, const system::Facts* old) {
  const int number = asides::Free();
  asides::Aside& aside = asides::Entry(number);
  aside.final = final;
  // Beside the bulletin; in the board's folder when the bulletin's own
  // will not take a new file, and the bulletin is then written in place.
  system::Path beside;
  (void)asides::FolderOf(final, beside);
  // Made once, not cleared on the stack at every call.
  static const system::Path board = {{'.', 0}};
  system::Handle file{};
  int error = 0;
  for (const system::Path* folder : {static_cast<const system::Path*>(&beside), &board}) {
    asides::Sweep(final, old != nullptr ? &old->owner : nullptr, *folder);
    // A signal between the making of the file and its noting would leave it.
    SignalsDeferred deferred;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      if (!asides::AsideName(final, *folder, attempt, aside.path)) {
        error = system::kNameTooLong;
        break;
      }
      error = system::call::createAside(aside.path.text, old != nullptr ? &old->readers : nullptr, file);
      if (!system::AlreadyExists(error)) break;
    }
    if (error == 0) {
      // Marked as zelto's, and held to its end, so that no run takes it for
      // one abandoned.
      aside.pending.store(true);
      break;
    }
    if (old == nullptr || !system::Refused(error) || folder == &board) break;
    inPlace_ = true;
  }
  if (error != 0) return SystemFailure(error, Op::kCreate, final.text);
  asideEntry_ = number;
  aside_ = true;
  system::Facts made;
  if (Outcome outcome = Opened(file, false, &made)) {
    Discard();
    return outcome;
  }
  asideMode_ = made.mode;
  if (old == nullptr || inPlace_) return Outcome::Ok();
  // Who may read the bulletin: its owner and group where the run may give
  // them, else its group alone; its mode; its ACL and other attributes, and
  // none but those. A new file that cannot carry them all would change who
  // may read the bulletin, so it is copied into the old one instead.
  if (system::call::setOwner(file_, old->readers) != 0) (void)system::call::setGroup(file_, old->readers);
  (void)system::call::setMode(file_, old->readers);
  const int attributes = system::call::copyAttributes(file_, final.text);
  if (int unknown = system::call::facts(file_, made)) {
    Discard();
    return SystemFailure(unknown, Op::kCreate, final.text);
  }
  asideMode_ = made.mode;
  inPlace_ = attributes != 0 || !system::SameReaders(made.readers, old->readers);
  return Outcome::Ok();
}

// A device or a FIFO, written as it is.
Outcome BulletinFile::Stream(const system::Path& final) {
  system::Handle file{};
  system::Facts facts;
  if (int error = system::call::open(final.text, system::Access::kRewrite, file, facts))
    return SystemFailure(error, Op::kCreate, final.text);
  if (Cause cause = facts.kind == system::Kind::kRegular ? left_alone::Forbidden(facts, true) : Cause::kNone;
      cause != Cause::kNone) {
    (void)system::call::close(file);
    return {kAccessDenied, Op::kCreate, cause};
  }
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
  if (asideEntry_ == 0) {
    ForgetHandle();
    if (int error = system::call::close(file_)) return SystemFailure(error, Op::kClose);
    return Outcome::Ok();
  }
  // The new bulletin on disk before it takes the old one's place, so that
  // a crash leaves one or the other whole.
  if (int error = system::call::sync(file_)) {
    Discard();
    return SystemFailure(error, Op::kClose);
  }
  asides::Aside& entry = asides::Entry(asideEntry_);
  Outcome outcome = inPlace_ ? CopyIn(entry) : RenameIn(entry);
  asides::Remove(asideEntry_);
  asideEntry_ = 0;
  aside_ = false;
  ForgetHandle();
  // Held to the end: closed only when the bulletin is in place.
  const int closed = closedAlready_ ? 0 : system::call::close(file_);
  closedAlready_ = false;
  if (!outcome && closed != 0) return SystemFailure(closed, Op::kClose, entry.final.text);
  return outcome;
}

// Renamed over the bulletin while the run still holds it; a rename that
// the system refuses (a mount point, a folder that lets the run write the
// bulletin but not replace it) is a copy into it instead.
Outcome BulletinFile::RenameIn(asides::Aside& entry) {
  // An aside that keeps its mark would change who may read the bulletin,
  // which is copied into instead; a first night's has nothing to copy into.
  if (const int unmarked = system::call::unmarkAside(file_, asideMode_)) {
    system::Facts old;
    if (system::call::factsAt(entry.final.text, system::Follow::kYes, old) != 0)
      return SystemFailure(unmarked, Op::kClose, entry.final.text);
    bulletin_ = old.identity;
    return CopyIn(entry);
  }
  const int error = system::call::rename(entry.path.text, entry.final.text);
  if (error != 0 && system::RenameRefused(error)) {
    system::Facts old;
    if (system::call::factsAt(entry.final.text, system::Follow::kYes, old) == 0) {
      bulletin_ = old.identity;
      return CopyIn(entry);
    }
  }
  if (error != 0) return SystemFailure(error, Op::kClose, entry.final.text);
  entry.pending.store(false);
  return FolderOnDisk(entry.final);
}

// The complete copy kept under a name of its own until the bulletin holds
// it, so that a crash or a power cut in the middle leaves it for the next
// run to put in place; the copy itself with the ending signals deferred.
Outcome BulletinFile::CopyIn(asides::Aside& entry) {
  system::Path folder;
  (void)asides::FolderOf(entry.path, folder);
  system::Path whole;
  if (!asides::WholeCopyName(entry.final, folder, whole)) return SystemFailure(system::kNameTooLong, Op::kClose);
  int error = system::call::rename(entry.path.text, whole.text);
  if (error != 0) return SystemFailure(error, Op::kClose, entry.final.text);
  entry.path = whole;
  if ((error = SyncFolderOf(whole))) {
    Outcome outcome = SystemFailure(error, Op::kClose, entry.final.text);
    outcome.cause = Cause::kFolderEntries;
    return outcome;
  }
  // From here the copy is no longer the run's unfinished aside: it stays
  // whatever becomes of the run, until the bulletin holds it.
  entry.pending.store(false);
  Cause cause = Cause::kNone;
  {
    SignalsDeferred deferred;
    error = CopyInto(file_, entry.final, bulletin_, buffer_.data(), buffer_.size(), cause);
    // Done with, or of no use when the name no longer leads to the
    // bulletin. Let go of first: a system that keeps an open file's name
    // until it is closed (Windows) would keep the copy's.
    (void)system::call::close(file_);
    closedAlready_ = true;
    if (error == 0 || cause != Cause::kNone) {
      const int removed = system::call::remove(whole.text);
      if (error == 0 && cause == Cause::kNone && removed != 0 && !system::Missing(removed)) error = removed;
    }
  }
  if (cause != Cause::kNone) return {kAccessDenied, Op::kClose, cause};
  if (error != 0) {
    Outcome outcome = SystemFailure(error, Op::kClose, entry.final.text);
    outcome.cause = Cause::kCopyInto;
    return outcome;
  }
  return FolderOnDisk(entry.final);
}

void PutBackWholeCopy(const char* path) {
  system::Path wanted;
  system::Path final;
  int looked = 0;
  system::Facts bulletin;
  if (path[0] == '\0' || !system::ToPath(path, wanted) ||
      kernel::FinalName(wanted.text, final, &looked, &bulletin) != 0)
    return;
  if (looked != 0 || bulletin.kind != system::Kind::kRegular || left_alone::Forbidden(bulletin, true) != Cause::kNone)
    return;
  system::Path beside;
  (void)asides::FolderOf(final, beside);
  // Made once, not cleared on the stack at every call.
  static const system::Path board = {{'.', 0}};
  for (const system::Path* folder : {static_cast<const system::Path*>(&beside), &board}) {
    // The bulletin's folder is the board's: one look is enough.
    if (folder == &board && SamePath(beside, board)) break;
    system::Path whole;
    bool held = true;
    if (!asides::WholeCopyName(final, *folder, whole) || !asides::MadeByZelto(whole.text, &bulletin.owner, held) ||
        held)
      continue;
    system::Handle copy{};
    system::Facts opened;
    if (system::call::open(whole.text, system::Access::kRead, copy, opened) != 0) continue;
    unsigned char buffer[4096];
    Cause cause = Cause::kNone;
    int error = 0;
    {
      SignalsDeferred deferred;
      error = CopyInto(copy, final, bulletin.identity, buffer, sizeof buffer, cause);
    }
    (void)system::call::close(copy);
    if (error == 0 && cause == Cause::kNone && system::call::remove(whole.text) == 0) (void)SyncFolderOf(whole);
    return;
  }
}

}  // namespace zelto::platform
