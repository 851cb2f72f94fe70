#include "platform/work_file_writer.hpp"

#include "platform/left_alone.hpp"

namespace zelto::platform {

Outcome WorkFileWriter::Create(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kCreate, Cause::kAlreadyOpen};
  recordLength_ = recordLength;
  system::Path native;
  if (!system::ToPath(path, native)) return SystemFailure(system::kNameTooLong, Op::kCreate);
  bool missing = false;
  if (Cause cause = left_alone::ForbiddenName(native.text, &missing); cause != Cause::kNone)
    return {kAccessDenied, Op::kCreate, cause};
  // Whatever has the name goes, a planted link included, and the work file
  // is made anew where no link can lead the writes elsewhere; one that
  // comes in between makes the new one fail, as one that the removal left.
  int error = missing ? 0 : system::call::remove(native.text);
  if (error != 0 && !system::Missing(error)) return SystemFailure(error, Op::kCreate, native.text);
  system::Handle file{};
  if ((error = system::call::createNew(native.text, nullptr, file)))
    return SystemFailure(error, Op::kCreate, native.text);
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
