/*
 * Turns a failed file operation into the end of the run. FailureStop abandons the open files,
 * prints the fixed-form line that FormatFailure builds, adds the explanation on standard error and
 * exits. ForeseeFailures, called beforehand, sets the flag that adds one closing line.
 */
#include "common/failure.hpp"

#include "common/explanation.hpp"
#include "platform/decimal.hpp"
#include "platform/file_writer.hpp"
#include "platform/process.hpp"
#include "platform/run_state.hpp"

namespace zelto {
namespace {

platform::PerRun<bool> gForeseeing;

}  // namespace

void ForeseeFailures() { *gForeseeing = true; }

// The longest report is 33 characters, so it fits the buffer; no terminating zero is written, and
// the returned view points into the caller's buffer.
std::string_view FormatFailure(int number, Stage stage, int file, platform::Op op, char (&buffer)[40]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char* out = buffer;
  auto put = [&out](std::string_view text) {
    for (char c : text) *out++ = c;
  };
  auto hex4 = [&out](unsigned value) {
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = kHex[(value >> shift) & 0xF];
  };
  // Error numbers are below 1000; clamp anything else rather than write a
  // fourth digit.
  unsigned shown = number >= 0 && number <= 999 ? static_cast<unsigned>(number) : 999;
  put("Runtime error ");
  char digits[platform::kMostDigits];
  const char* end = platform::PutDecimal(digits, shown);
  // Pads to three digits: 2 becomes "002".
  for (auto length = end - digits; length < 3; ++length) *out++ = '0';
  put({digits, static_cast<std::size_t>(end - digits)});
  put(" at ");
  hex4(static_cast<unsigned>(stage));
  *out++ = ':';
  // File in the high byte, operation in the low: file 2 with operation 3 gives "0203".
  hex4((static_cast<unsigned>(file & 0xFF) << 8) | static_cast<unsigned>(op));
  put(".\r\n");
  return {buffer, static_cast<std::size_t>(out - buffer)};
}

void FailureStop(const platform::Outcome& failure, Stage stage, int file) {
  platform::FileWriter::AbandonAll();
  char buffer[40];
  (void)platform::process::WriteStandardOutput(FormatFailure(failure.number, stage, file, failure.op, buffer));
  // The report stays as the sysop's tools know it; the words come after it,
  // on standard error.
  char words[kExplanationCapacity];
  platform::process::WriteStandardError(ExplainFailure(failure, stage, file, words));
  // Reusing the buffer overwrites the explanation, which has been written by now.
  if (*gForeseeing) platform::process::WriteStandardError(ForeseenStop(failure.number, words));
  platform::process::Exit(failure.number);
}

}  // namespace zelto
