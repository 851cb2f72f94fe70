#include "platform/work_file_writer.hpp"

#include "platform/left_alone.hpp"

namespace zelto::platform {

Outcome WorkFileWriter::Create(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kCreate, Cause::kAlreadyOpen};
  recordLength_ = recordLength;
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  // Made where nothing has the name; whatever has it goes, a planted link
  // included, but for a file the run leaves alone, and the work file is made
  // anew where no link can lead the writes elsewhere. One that comes in
  // between makes the new one fail, as one that the removal left.
  system::Handle file{};
  int error = system::call::createNew(native.text, nullptr, file);
  if (system::AlreadyExists(error)) {
    if (Cause cause = left_alone::ForbiddenName(native.text); cause != Cause::kNone)
      return {kAccessDenied, Op::kCreate, cause};
    error = system::call::remove(native.text);
    if (error != 0 && !system::Missing(error)) return SystemFailure(error, Op::kCreate, native.text);
    error = system::call::createNew(native.text, nullptr, file);
  }
  if (error != 0) return SystemFailure(error, Op::kCreate, native.text);
  system::Facts facts;
  if (Outcome outcome = Opened(file, false, &facts)) return outcome;
  left_alone::NoteWorkFile(facts);
  return Outcome::Ok();
}

Outcome WorkFileWriter::WouldCreate(const char* path) {
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  if (Cause cause = left_alone::ForbiddenName(native.text); cause != Cause::kNone)
    return {kAccessDenied, Op::kCreate, cause};
  int error = system::call::mayRemove(native.text);
  if (error != 0 && !system::Missing(error)) return SystemFailure(error, Op::kCreate, native.text);
  const system::PathChar here[] = {'.', 0};
  if ((error = system::call::allows(here, system::Right::kMakeFileIn)))
    return SystemFailure(error, Op::kCreate, native.text);
  return Outcome::Ok();
}

Outcome WorkFileWriter::Close() {
  if (!open_) return {kNotOpen, Op::kClose, Cause::kSystem, system::kBadHandle};
  if (Outcome outcome = WriteOutBuffer()) {
    CloseQuietly();
    return outcome;
  }
  ForgetHandle();
  if (int error = system::call::close(file_)) return SystemFailure(error, Op::kClose);
  return Outcome::Ok();
}

}  // namespace zelto::platform
