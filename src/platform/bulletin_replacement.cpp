// A bulletin replaced whole: written aside, beside the old one, and renamed
// over it when complete (RecordWriter::Close), or written where it is when
// the new file could not take the old one's place.
#include <cstring>

#include "platform/asides.hpp"
#include "platform/decimal.hpp"
#include "platform/deferred_signals.hpp"
#include "platform/fault.hpp"
#include "platform/process.hpp"
#include "platform/protected_files.hpp"
#include "platform/record_writer.hpp"
#include "platform/run_state.hpp"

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
  out = PutDecimal(out, system::ProcessNumber());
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

}  // namespace

asides::Aside& asides::Entry(int number) { return gAsides->list[number - 1]; }

int asides::Free() { return gAsides->list[0].pending.load() ? 2 : 1; }

void asides::Remove(int number) {
  Aside& aside = Entry(number);
  if (aside.pending.exchange(false)) (void)system::Calls().remove(aside.path.text);
}

Outcome RecordWriter::Replace(const char* path) {
  if (open_) return {kAccessDenied, Op::kCreate, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kCreate)) return injected;
  recordLength_ = 1;
  if (path[0] == '\0') {
    if (!process::StandardStreamOpen(1)) return {kNotOpen, Op::kCreate, kCauseStreamClosed};
    // Standard output sent to the user file would write it all the same.
    const system::Handle output = system::StandardStream(1);
    if (int cause = protected_files::ForbiddenOpen(output, true)) return {kAccessDenied, Op::kCreate, cause};
    return Opened(output, true);
  }
  system::Path wanted;
  if (!system::ToPath(path, wanted)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  system::Path final;
  if (int error = system::Retry(system::Calls().finalName, wanted.text, final))
    return SystemFailure(error, Op::kCreate, wanted.text);
  system::Facts old;
  int error = system::Retry(system::Calls().factsAt, final.text, system::Follow::kYes, old);
  const bool exists = error == 0;
  if (!exists && !system::Missing(error)) return SystemFailure(error, Op::kCreate, final.text);
  if (exists) {
    if (int cause = protected_files::Forbidden(old, true)) return {kAccessDenied, Op::kCreate, cause};
    if (old.kind != system::Kind::kRegular) return Rewrite(final);
    // Written aside or not, a bulletin that the run may not write stays as
    // it is: its protection is the sysop's word.
    bool mayReplace = true;
    if ((error = system::Retry(system::Calls().mayWrite, final.text, mayReplace)))
      return SystemFailure(error, Op::kCreate, final.text);
    if (!mayReplace) return Rewrite(final);
  }
  return Aside(final, exists ? &old : nullptr);
}

Outcome RecordWriter::Aside(const system::Path& final, const system::Facts* old) {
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
      error = system::Retry(system::Calls().createNew, aside.path.text, old != nullptr ? &old->keeps : nullptr, file);
      if (!system::AlreadyExists(error)) break;
    }
    if (error == 0) aside.pending.store(true);
  }
  if (error != 0) {
    // A folder where the run may not make a file, but the bulletin in it is
    // the run's to write: written where it is.
    if (old != nullptr && system::Refused(error)) return Rewrite(final);
    return SystemFailure(error, Op::kCreate, final.text);
  }
  aside_ = number;
  if (old != nullptr) {
    // The run may not be allowed to give the file away; it keeps the mode.
    (void)system::Calls().keepOwner(file, old->keeps);
    (void)system::Calls().keepMode(file, old->keeps);
  }
  return Opened(file, false);
}

// The bulletin written where it is, emptied first.
Outcome RecordWriter::Rewrite(const system::Path& final) {
  system::Handle file{};
  if (int error = system::Retry(system::Calls().open, final.text, system::Access::kRewrite, file))
    return SystemFailure(error, Op::kCreate, final.text);
  return Opened(file, false);
}

}  // namespace zelto::platform
