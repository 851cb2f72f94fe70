/*
 * Builds one line of text about a failed operation: what was tried, on which file, why it failed
 * and, where one fits, the usual mistake behind it. ExplainFailure gets the file from Find by
 * stage and number, then Name, Reason and Hint append in turn to one Sentence over the caller's
 * buffer. The paths are the ones the census bound, and the hints also look at the configured lines
 * as they were read. None of this goes through Check, so a failure found while explaining does not
 * start a second failure stop.
 */
#include "common/explanation.hpp"

#include <cstdint>
#include <iterator>

#include "common/configuration.hpp"
#include "common/locations.hpp"
#include "common/records.hpp"
#include "common/work_files.hpp"
#include "platform/decimal.hpp"
#include "platform/file_facts.hpp"

namespace zelto {
namespace {

// The file of a failure: what it is, its path, and the line of zelto.cfg
// that names it (-1 for a file of fixed name).
struct Target {
  Subject subject = Subject::kUnknown;
  const char* path = "";
  // Counts from 0, as an index into gConfiguredLines; Hint adds 1 for the number the sysop sees.
  int line = -1;
};

// The path is borrowed from a binding or a constant, not copied. A stage and file that the table
// lacks give an unknown subject with an empty path, which Name words as "a file".
Target Find(Stage stage, int file) {
  const Place* place = FindPlace(stage, file);
  if (place == nullptr) return {};
  switch (place->subject) {
    case Subject::kConfiguration: return {place->subject, "zelto.cfg", -1};
    case Subject::kUserFile: return {place->subject, gUserFilePath->c_str(), 0};
    case Subject::kAnsiBulletin: return {place->subject, gAnsiBulletinPath->c_str(), 1};
    case Subject::kPlainBulletin: return {place->subject, gPlainBulletinPath->c_str(), 2};
    case Subject::kWorkFile: return {place->subject, place->workFile, -1};
    case Subject::kFolder: return {place->subject, ".", -1};
    case Subject::kUnknown: break;
  }
  return {};
}

// A line of text in a fixed buffer, cut short rather than overrun; it always
// ends with its line end.
class Sentence {
 public:
  explicit Sentence(char (&buffer)[kExplanationCapacity]) : buffer_(buffer) {}

  // Stops at 1023 characters and drops the rest without a sign, so callers need not watch the
  // length. The last byte of the buffer stays free for the line end that End writes.
  Sentence& Put(std::string_view text) {
    for (char c : text)
      if (length_ < kExplanationCapacity - 1) buffer_[length_++] = c;
    return *this;
  }
  Sentence& Number(std::uint64_t value) {
    char digits[platform::kMostDigits];
    const char* end = platform::PutDecimal(digits, value);
    return Put({digits, static_cast<std::size_t>(end - digits)});
  }
  // A path in double quotes. A path is the sysop's own bytes, LF and all: a
  // control byte, a quote or a backslash is written as in C, so that the
  // explanation stays one line and says exactly which name was tried. Where
  // a backslash separates folders it is never part of a name, and stays as
  // the sysop wrote it: "C:\BBS\users.dat".
  Sentence& Quoted(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool separator = platform::facts::BackslashSeparatesFolders();
    Put("\"");
    for (char c : path) {
      // A plain char may be signed; without the cast, bytes from 0x80 up could be negative and
      // pass for control bytes below. As it is, they go out unchanged.
      auto byte = static_cast<unsigned char>(c);
      if (c == '\n') Put("\\n");
      else if (c == '\r') Put("\\r");
      else if (c == '\t') Put("\\t");
      else if (c == '\\' && separator) Put({&c, 1});
      else if (c == '"' || c == '\\') Put("\\").Put({&c, 1});
      else if (byte < 0x20 || byte == 0x7F) {
        // Byte 0x1B gives the digits 1 and B, so it is written as \x1B. The array has no closing
        // NUL, hence the explicit length of 4.
        const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        Put({escaped, 4});
      } else {
        Put({&c, 1});
      }
    }
    return Put("\"");
  }
  // To be called once, after the last Put: it writes without a check, relying on the byte Put left
  // free. The view points into the caller's buffer and lasts no longer than that.
  std::string_view End() {
    buffer_[length_++] = '\n';
    return {buffer_, length_};
  }

 private:
  char (&buffer_)[kExplanationCapacity];
  std::size_t length_ = 0;
};

const char* Verb(platform::Op op) {
  switch (op) {
    case platform::Op::kOpen: return "open";
    case platform::Op::kCreate: return "create";
    case platform::Op::kRead: return "read";
    case platform::Op::kWrite: return "write";
    case platform::Op::kEndOfFile: return "find the end of";
    case platform::Op::kClose: return "close";
    case platform::Op::kDelete: return "delete";
    case platform::Op::kSync: return "put on disk";
    case platform::Op::kNone: break;
  }
  // An operation without a phrase of its own still has to read on after "cannot ".
  return "use";
}

// "the plain bulletin "top15.txt"", "zelto.cfg", "the work file "ul.dat"".
void Name(Sentence& words, const Target& target) {
  // Only the three configured files can be standard streams. The subjects that return from the
  // switch never use this.
  const bool stream = target.path[0] == '\0';
  switch (target.subject) {
    case Subject::kConfiguration: words.Put("zelto.cfg"); return;
    case Subject::kUserFile: words.Put("the user file "); break;
    case Subject::kAnsiBulletin: words.Put("the ANSI bulletin "); break;
    case Subject::kPlainBulletin: words.Put("the plain bulletin "); break;
    case Subject::kWorkFile: words.Put("the work file "); break;
    case Subject::kFolder: {
      char folder[512];
      std::string_view here = platform::facts::CurrentFolder(folder, sizeof folder);
      // An empty answer means the folder's name could not be had, so the sentence does without it.
      if (here.empty()) words.Put("the current folder");
      else words.Put("the folder ").Quoted(here);
      return;
    }
    case Subject::kUnknown: words.Put("a file"); return;
  }
  if (!stream) words.Quoted(target.path);
  else words.Put(target.subject == Subject::kUserFile ? "(standard input)" : "(standard output)");
}

constexpr std::uint64_t kRecord = sizeof(UserRecord);

// Why a read came up short. For the user file that says what is wrong
// with it: its size, or that standard input cannot give it again.
void ShortRead(Sentence& words, const Target& target, Stage stage) {
  // Only the user file has a record size and a minimum length to hold it against.
  if (target.subject != Subject::kUserFile) {
    words.Put("it ends inside a record or before it");
    return;
  }
  // Standard input is judged by the stage alone. In the census the input itself was too short; a
  // later stage is asking again for bytes the census has used up.
  if (target.path[0] == '\0') {
    words.Put(stage == Stage::kCensus ? "standard input ends inside a record or before two records"
                                      : "the census has read standard input to its end");
    return;
  }
  std::uint64_t size = 0;
  // Without a size to go by, only the general wording is left.
  if (!platform::facts::RegularFileSize(target.path, size)) {
    words.Put("it ends inside a record or before it");
  } else if (size % kRecord != 0) {
    // For example, 3000 bytes leave 1433 over after one record of 1567. An empty file leaves 0 and
    // so goes on to the next test.
    words.Put("it is ").Number(size).Put(" bytes, not a whole number of ").Number(kRecord).Put("-byte records");
  } else if (size < 2 * kRecord) {
    // Below 3134 bytes, with no remainder, the size can only be 0 or 1567.
    words.Put(size == 0 ? "it is empty" : "it holds only one record");
    words.Put("; a user file starts with the two records that the BBS keeps for itself");
  } else {
    words.Put("it ends inside a record or before it");
  }
}

// Why the operation failed, in the program's words for its own causes and
// in the system's for the system's.
void Reason(Sentence& words, const platform::Outcome& failure, const Target& target, Stage stage) {
  // The program's own causes are settled here first, so that what passes the switch can be treated
  // as the system's.
  switch (failure.cause) {
    case platform::kCauseProtected:
      // The configuration stage protects zelto.cfg and the census protects the user file. A target
      // that is not the first is taken to be the second, perhaps reached under another name.
      if (platform::facts::SameFile(target.path, "zelto.cfg")) {
        words.Put("it is zelto.cfg");
      } else {
        words.Put("it is the user file ");
        if (gUserFilePath->standardStream()) words.Put("(standard input)");
        else words.Quoted(gUserFilePath->c_str());
      }
      words.Put(failure.op == platform::Op::kDelete ? "; zelto never deletes it" : "; zelto never writes it");
      return;
    case platform::kCauseWorkFileName:
      words.Put("it names a work file of zelto's, which the run deletes at its end");
      return;
    case platform::kCauseShortRead: ShortRead(words, target, stage); return;
    case platform::kCauseShortWrite: words.Put("the disk took only part of a write; it is full"); return;
    case platform::kCauseStreamClosed:
      words.Put(target.subject == Subject::kUserFile ? "standard input" : "standard output");
      words.Put(" was closed when zelto started");
      return;
    case platform::kCauseAlreadyOpen: words.Put("it is open already"); return;
    case platform::kCauseNotGiven: words.Put("it names a descriptor that zelto was not given open"); return;
    case platform::kCauseLocked:
      words.Put("another run in it has held its lock for a minute; a run stopped with Ctrl-Z, or one waiting for");
      words.Put(" a file it cannot reach, holds it for as long as it is there");
      return;
    default: break;
  }
  // Such a cause is not handed to the system for a description; the number is all there is to
  // show.
  if (failure.cause <= 0) {
    words.Put("error ").Number(static_cast<std::uint64_t>(failure.number));
    return;
  }
  // The length marks off the leading part of the path that is at fault: with "a/b/x" and a length
  // of 3, the folder named is "a/b". This goes before the system's description because it says
  // which folder is to blame.
  platform::facts::BlockedFolder blocked = platform::facts::FindBlockedFolder(failure.cause, target.path);
  const std::string_view folder(target.path, blocked.length);
  switch (blocked.trouble) {
    case platform::facts::FolderTrouble::kMissing:
      words.Put("the folder ").Quoted(folder).Put(" does not exist");
      return;
    case platform::facts::FolderTrouble::kNotAFolder:
      words.Quoted(folder).Put(" is a file, not a folder");
      return;
    case platform::facts::FolderTrouble::kNone: break;
  }
  words.Put(platform::SystemDescription(failure.cause));
}

// ReadLine ends a line at CR only, so in a file with bare LF line ends the first line swallows the
// following ones, line feeds included.
bool HoldsLineFeed(const ConfiguredLine& line) { return line.view().find('\n') != std::string_view::npos; }

// Longer than a path may be, before or without a NUL.
bool CutShort(const ConfiguredLine& line) {
  // Measures as BindPath does, up to the first NUL. A line of 79 characters is kept whole and one
  // of 80 is cut, but 100 characters with a NUL at index 50 are not cut by length. Without a NUL,
  // find gives npos and substr keeps everything.
  std::string_view text = line.view();
  return text.substr(0, text.find('\0')).size() > kPathCapacity;
}

// The usual mistake behind the failure, if one explains it.
void Hint(Sentence& words, const platform::Outcome& failure, const Target& target, Stage stage) {
  // The first hint that fits is the only one given. Line feeds are tested before length, because
  // several lines run together are easily longer than 79 characters, and the length hint would
  // then point at the wrong mistake.
  if (target.line >= 0) {
    const ConfiguredLine& line = gConfiguredLines[static_cast<std::size_t>(target.line)];
    if (HoldsLineFeed(line)) {
      words.Put("; zelto.cfg has LF line ends; its lines must end with CR LF");
      return;
    }
    if (CutShort(line)) {
      words.Put("; line ").Number(static_cast<std::uint64_t>(target.line + 1));
      words.Put(" of zelto.cfg is longer than ").Number(kPathCapacity);
      words.Put(" characters, and a path keeps only its first ").Number(kPathCapacity);
      return;
    }
    std::string_view path(target.path);
    const bool notFound = failure.number == platform::kFileNotFound || failure.number == platform::kPathNotFound;
    // The test for empty has to come first, since front and back are undefined on an empty view.
    if (notFound && !path.empty() && (path.front() == ' ' || path.back() == ' ')) {
      // A path with spaces at both ends is told only about the last one.
      words.Put(path.back() == ' ' ? "; the path ends in a space" : "; the path starts with a space");
      words.Put(", which is part of the name");
      return;
    }
  }
  const bool bulletin = target.subject == Subject::kPlainBulletin || target.subject == Subject::kAnsiBulletin;
  // The kernel's protections are looked into only when creating a bulletin was denied; they would
  // explain no other failure here.
  if (bulletin && failure.op == platform::Op::kCreate && failure.number == platform::kAccessDenied) {
    switch (platform::facts::ProtectionOf(target.path)) {
      case platform::facts::KernelProtection::kLink:
        words.Put("; it is a link that another account made in a folder where every account may write, which");
        words.Put(" the kernel does not let this run follow (fs.protected_symlinks)");
        return;
      case platform::facts::KernelProtection::kFile:
        words.Put("; it belongs to another account, in a folder where every account may write, and the kernel");
        words.Put(" does not let this run write it there (fs.protected_regular)");
        return;
      case platform::facts::KernelProtection::kNone: break;
    }
  }
  if (target.subject == Subject::kUserFile) {
    const bool refused = failure.number == platform::kAccessDenied || failure.number == platform::kWriteProtected;
    // A file that can be read but not written looks fine to the sysop, so the refusal needs the
    // reason that zelto asks for both.
    if (failure.op == platform::Op::kOpen && refused && platform::facts::ReadableButNotWritable(target.path)) {
      words.Put("; zelto opens the user file for reading and writing, although it never writes it");
      return;
    }
    if (target.path[0] == '\0' && failure.cause == platform::kCauseShortRead) {
      words.Put("; line 1 of zelto.cfg is empty, and standard input cannot be read the four times that");
      words.Put(" zelto reads the user file");
      return;
    }
  }
  // The name zelto.cfg carries no folder, so where the run was started decides whether it is
  // found. If the current folder cannot be named, the hint is left out.
  if (target.subject == Subject::kConfiguration && failure.number == platform::kFileNotFound &&
      stage == Stage::kConfiguration) {
    char folder[512];
    std::string_view here = platform::facts::CurrentFolder(folder, sizeof folder);
    if (!here.empty()) words.Put("; zelto reads zelto.cfg in the current folder, ").Quoted(here);
  }
}

}  // namespace

// A missing folder gives, for example: zelto: cannot open the user file "bbs/users.dat": the
// folder "bbs" does not exist. The returned view lies in the buffer, which must outlive it.
std::string_view ExplainFailure(const platform::Outcome& failure, Stage stage, int file,
                                char (&buffer)[kExplanationCapacity]) {
  const Target target = Find(stage, file);
  Sentence words(buffer);
  words.Put("zelto: cannot ");
  // Tested before the operation, because the lock's operation is an open and would otherwise read
  // as opening the folder.
  if (stage == Stage::kFolderLock) {
    words.Put("lock ");
    Name(words, target);
  } else if (failure.op == platform::Op::kSync) {
    // Here the file's name goes in the middle of the phrase, which a single verb in front of it
    // cannot do.
    words.Put("put ");
    Name(words, target);
    words.Put(" on disk");
  } else {
    words.Put(Verb(failure.op)).Put(" ");
    Name(words, target);
  }
  words.Put(": ");
  Reason(words, failure, target, stage);
  // Has to follow Reason: each hint begins with a semicolon and continues that clause.
  Hint(words, failure, target, stage);
  return words.End();
}

}  // namespace zelto
