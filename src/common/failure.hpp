// The failure stop: a failed file operation ends the run at once with
// "Runtime error NNN at SSSS:FFOO." on standard output and NNN as exit status,
// followed by one line on standard error that says the same in words.
//
// The location names the place where the failure was found: SSSS is the
// stage, FF the file of that stage, OO the operation (see platform::Op).
// zelto(1) lists every location.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/errors.hpp"

namespace zelto {

enum class Stage : std::uint16_t {
  kFolderLock = 0x0000,  // before the first stage: one run per folder
  kConfiguration = 0x0001,
  kCensus = 0x0002,
  kUploadExtraction = 0x0003,
  kCallExtraction = 0x0004,
  kPostExtraction = 0x0005,
  kRunSequence = 0x0006,
  kUploadRanking = 0x0007,
  kCallRanking = 0x0008,
  kPostRanking = 0x0009,
  kTotals = 0x000A,
  kTopFifteen = 0x000B,
  kBulletinLoad = 0x000C,
  kPlainBulletin = 0x000D,
  kAnsiBulletin = 0x000E,
  kCleanUp = 0x000F,
};

// The report itself, "Runtime error 002 at 0001:0101.\r\n".
std::string_view FormatFailure(int number, Stage stage, int file, platform::Op op, char (&buffer)[40]);

// Writes out what the open files still buffer, writes the report, then the
// failure in words on standard error (common/explanation.hpp), and ends the
// process with the failure's number as its exit status.
[[noreturn]] void FailureStop(const platform::Outcome& failure, Stage stage, int file);

// From now on a failure stop is the answer of --check: after the report and
// its words, a line that says this is where tonight's run would stop.
void ForeseeFailures();

// Stops the run when `outcome` is a failure; `file` is the file's number
// within its stage.
inline void Check(const platform::Outcome& outcome, Stage stage, int file) {
  if (outcome) FailureStop(outcome, stage, file);
}

}  // namespace zelto
