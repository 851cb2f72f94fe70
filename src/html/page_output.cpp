/*
 * Connects the page maker to files and standard streams, with "-" standing for either stream.
 * Outcomes of the platform's file objects go through Check, which lets success pass and hands a
 * failure to Stop; Stop reports it and exits, so the code after a Check can count on success.
 * StartProcess comes first, and the ANSI file is read before ReplacePage is called, because the
 * reading registers it as a file the page may not replace.
 */
#include "html/page_output.hpp"

#include <cstddef>
#include <string>

#include "common/failure.hpp"
#include "platform/bulletin_file.hpp"
#include "platform/errors.hpp"
#include "platform/file_writer.hpp"
#include "platform/findings.hpp"
#include "platform/left_alone.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/text_file.hpp"

namespace zelto::html {
namespace {

using platform::Op;
using platform::Outcome;

// Just "-" alone: a file of that name can still be given as "./-".
bool StandardStream(const char* path) { return path[0] == '-' && path[1] == '\0'; }

// Completes "cannot ... the page"; an operation without a word of its own reads as "use".
const char* Verb(Op op) {
  switch (op) {
    case Op::kOpen: return "open";
    case Op::kCreate: return "make";
    case Op::kRead: return "read";
    case Op::kWrite: return "write";
    case Op::kClose: return "close";
    default: return "use";
  }
}

// Causes with words of their own return at once; the rest leave the switch for the system's text
// of the error, or for the bare number when there is no system error. With no default, a compiler
// that checks enum switches can point out a cause added later.
std::string Reason(const Outcome& failure, int file) {
  switch (failure.cause) {
    case platform::Cause::kLeftAlone: return "it is the ANSI file being read";
    case platform::Cause::kEndedEarly: return "the file ended sooner than the system said it would";
    case platform::Cause::kTookPart: return "the disk took only part of a write; it may be full";
    case platform::Cause::kStreamClosed:
      return file == kAnsiFileNumber ? "standard input was closed when zelto-html started"
                                     : "standard output was closed when zelto-html started";
    case platform::Cause::kNotGiven: return "zelto-html was not given that descriptor open";
    case platform::Cause::kNone:
    case platform::Cause::kSystem:
    case platform::Cause::kAlreadyOpen:
    case platform::Cause::kWorkFileName:
    case platform::Cause::kLocked:
    case platform::Cause::kLockedNow:
    case platform::Cause::kChangedName:
    case platform::Cause::kFolderEntries:
    case platform::Cause::kCopyInto:
    case platform::Cause::kTerminalInput: break;
  }
  if (failure.error != 0) return platform::SystemDescription(failure.error);
  return "error " + std::to_string(failure.number);
}

// The report on standard output, then the same in words on standard
// error; the status is the error number. A page being written aside is
// removed, leaving yesterday's as it was.
[[noreturn]] void Stop(const Outcome& failure, int file, const char* path) {
  platform::FileWriter::AbandonAll();
  char report[40];
  (void)platform::process::WriteStandardOutput(
      FormatFailure(failure.number, static_cast<Stage>(kStage), file, failure.op, report));
  std::string words = "zelto-html: cannot ";
  words += Verb(failure.op);
  words += file == kAnsiFileNumber ? " the ANSI file " : " the page ";
  if (StandardStream(path)) {
    words += file == kAnsiFileNumber ? "(standard input)" : "(standard output)";
  } else {
    words += '"';
    words += path;
    words += '"';
  }
  words += ": ";
  words += Reason(failure, file);
  words += '\n';
  // In what standard error shows: on Windows the console's code page, or
  // a log's CR LF line ends, as zelto's words are.
  // Half the room at most, for what that adds; a longer line is cut, and
  // still ends its line.
  char shown[1024];
  // Of the 1,024 bytes the words get 512: a line of 600 is cut to 512 and its last byte becomes
  // the line end. In a shorter line that byte already is one.
  const std::size_t length = words.size() < sizeof shown / 2 ? words.size() : sizeof shown / 2;
  words.copy(shown, length);
  shown[length - 1] = '\n';
  platform::process::WriteStandardError({shown, platform::findings::ForStandardError(shown, length, sizeof shown)});
  platform::process::Exit(failure.number);
}

void Check(const Outcome& outcome, int file, const char* path) {
  if (outcome) Stop(outcome, file, path);
}

// Standard input, read through: the platform's text file reads files by
// name only.
void ReadStandardInput(AnsiReader& reader) {
  namespace system = platform::system;
  const char* path = "-";
  if (!platform::process::StandardStreamOpen(0))
    Stop({platform::kNotOpen, Op::kOpen, platform::Cause::kStreamClosed}, kAnsiFileNumber, path);
  const system::Handle input = system::StandardStream(0);
  system::Facts facts;
  if (int error = system::call::facts(input, facts))
    Stop(platform::SystemFailure(error, Op::kOpen), kAnsiFileNumber, path);
  // Done before a page is made, so that an OUT naming the file behind a redirected input is
  // refused too.
  platform::left_alone::Add(facts, nullptr);
  static char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    if (int error = system::call::read(input, buffer, sizeof buffer, got))
      Stop(platform::SystemFailure(error, Op::kRead), kAnsiFileNumber, path);
    // No bytes and no error mean the end; a short read, as from a pipe, is just a smaller piece.
    if (got == 0) break;
    reader.Take({buffer, got});
  }
}

}  // namespace

void StartProcess() { platform::process::Start(); }

void ReadAnsiFileInto(const char* path, AnsiReader& reader) {
  if (StandardStream(path)) {
    ReadStandardInput(reader);
    reader.End();
    return;
  }
  static platform::TextFile file;
  Check(file.Open(path), kAnsiFileNumber, path);
  file.LeaveAlone();
  // Next gives one byte at a time; they are gathered so that the reader appends by the piece. A
  // file of 10,000 bytes arrives as two pieces of 4,096 and a last one of 1,808, which is handed
  // over after the loop.
  char piece[4096];
  std::size_t length = 0;
  for (;;) {
    int byte = 0;
    Check(file.Next(byte), kAnsiFileNumber, path);
    if (byte < 0) break;
    piece[length++] = static_cast<char>(byte);
    if (length == sizeof piece) {
      reader.Take({piece, length});
      length = 0;
    }
  }
  reader.Take({piece, length});
  // Checked before End, so that a failed close stops the run before a page is made.
  Check(file.Close(), kAnsiFileNumber, path);
  reader.End();
}

void ReplacePage(const char* path, std::string_view page) {
  static platform::BulletinFile out;
  const char* shown = StandardStream(path) ? "" : path;
  // Check gets the path as given, not the name passed to Replace: Stop knows standard output by
  // its "-".
  Check(out.Replace(shown), kPageNumber, path);
  Check(out.WritePiece(page.data(), page.size()), kPageNumber, path);
  // The close puts it in the old one's place, and its folder on disk.
  Check(out.Close(), kPageNumber, path);
}

void Finish() { platform::process::Exit(0); }

void Refuse(std::string_view words, int status) {
  platform::process::WriteStandardError(words);
  platform::process::Exit(status);
}

void Answer(std::string_view text) {
  (void)platform::process::WriteStandardOutput(text);
  platform::process::Exit(0);
}

}  // namespace zelto::html
