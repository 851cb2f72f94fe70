#include "common/explanation.hpp"

#include <cstdint>
#include <iterator>

#include "common/configuration.hpp"
#include "common/locations.hpp"
#include "common/records.hpp"
#include "common/utf8.hpp"
#include "common/work_files.hpp"
#include "platform/cp437.hpp"
#include "platform/decimal.hpp"
#include "platform/findings.hpp"
#include "platform/process.hpp"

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

// Where the bytes of a text come from: zelto.cfg, in code page 437 where
// the system reads paths so, or the system, already in the encoding of the
// words (platform/findings.hpp).
enum class From : unsigned char { kConfiguration, kSystem };

// Lines of text in a fixed buffer, cut short rather than overrun; they
// always end with a line end.
class Sentence {
 public:
  explicit Sentence(char (&buffer)[kExplanationCapacity]) : buffer_(buffer) {}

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
  // A mode as chmod takes it: "0444".
  Sentence& Octal(unsigned mode) {
    const char digits[4] = {static_cast<char>('0' + ((mode >> 9) & 7)), static_cast<char>('0' + ((mode >> 6) & 7)),
                            static_cast<char>('0' + ((mode >> 3) & 7)), static_cast<char>('0' + (mode & 7))};
    return Put({digits, 4});
  }
  // A line of its own for what to do about the failure: the first line
  // stays as it is, and each says one thing within the 80 columns of a
  // terminal, but for the names in it.
  Sentence& Line() { return Put("\nzelto: "); }
  // A path in double quotes. A path is the sysop's own bytes, LF and all: a
  // control byte, a quote or a backslash is written as in C, so that the
  // explanation stays one line and says exactly which name was tried. Where
  // a backslash separates folders it is never part of a name, and stays as
  // the sysop wrote it: "C:\BBS\users.dat". Where the system reads the
  // paths of zelto.cfg in code page 437, a byte from 0x80 up is the glyph
  // that names the file: "M├╢rk".
  Sentence& Quoted(std::string_view path, From from = From::kConfiguration) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool separator = platform::findings::BackslashSeparatesFolders();
    const bool glyphs = from == From::kConfiguration && platform::findings::PathsInCodePage437();
    Put("\"");
    for (char c : path) {
      auto byte = static_cast<unsigned char>(c);
      if (c == '\n') Put("\\n");
      else if (c == '\r') Put("\\r");
      else if (c == '\t') Put("\\t");
      else if (c == '\\' && separator) Put({&c, 1});
      else if (c == '"' || c == '\\') Put("\\").Put({&c, 1});
      else if (byte < 0x20 || byte == 0x7F) {
        const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        Put({escaped, 4});
      } else if (byte >= 0x80 && glyphs) {
        char glyph[4];
        Put({glyph, platform::cp437::ToUtf8(byte, glyph)});
      } else {
        Put({&c, 1});
      }
    }
    return Put("\"");
  }
  // The text with its line end, as standard error shows it.
  std::string_view End() {
    buffer_[length_++] = '\n';
    return Shown();
  }
  // Lines that each end in their line end already, as standard error shows
  // them; empty when there are none.
  std::string_view Shown() {
    length_ = platform::findings::ForStandardError(buffer_, length_, kExplanationCapacity);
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
    case platform::Op::kSyncFolder: return "put on disk";
    case platform::Op::kNone: break;
  }
  return "use";
}

// "the plain bulletin "top15.txt"", "zelto.cfg", "the work file "ul.dat"".
void Name(Sentence& words, const Target& target) {
  const bool stream = target.path[0] == '\0';
  switch (target.subject) {
    case Subject::kConfiguration: words.Put("zelto.cfg"); return;
    case Subject::kUserFile: words.Put("the user file "); break;
    case Subject::kAnsiBulletin: words.Put("the ANSI bulletin "); break;
    case Subject::kPlainBulletin: words.Put("the plain bulletin "); break;
    case Subject::kWorkFile: words.Put("the work file "); break;
    case Subject::kFolder: {
      char folder[512];
      std::string_view here = platform::findings::CurrentFolder(folder, sizeof folder);
      if (here.empty()) words.Put("the current folder");
      else words.Put("the folder ").Quoted(here, From::kSystem);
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
  if (target.subject != Subject::kUserFile) {
    words.Put("it ends inside a record or before it");
    return;
  }
  if (target.path[0] == '\0') {
    words.Put(stage == Stage::kCensus ? "standard input ends inside a record or before two records"
                                      : "the census has read standard input to its end");
    return;
  }
  std::uint64_t size = 0;
  if (!platform::findings::RegularFileSize(target.path, size)) {
    words.Put("it ends inside a record or before it");
  } else if (size % kRecord != 0) {
    words.Put("it is ").Number(size).Put(" bytes, not a whole number of ").Number(kRecord).Put("-byte records");
  } else if (size < 2 * kRecord) {
    words.Put(size == 0 ? "it is empty" : "it holds only one record");
    words.Put("; a user file starts with the two records that the BBS keeps for itself");
  } else {
    words.Put("it ends inside a record or before it");
  }
}

// Why the operation failed, in the program's words for its own causes and
// in the system's for the system's.
void Reason(Sentence& words, const platform::Outcome& failure, const Target& target, Stage stage) {
  switch (failure.cause) {
    case platform::Cause::kLeftAlone:
      if (platform::findings::SameFile(target.path, "zelto.cfg")) {
        words.Put("it is zelto.cfg");
      } else {
        words.Put("it is the user file ");
        if (gUserFilePath->standardStream()) words.Put("(standard input)");
        else words.Quoted(gUserFilePath->c_str());
      }
      words.Put(failure.op == platform::Op::kDelete ? "; zelto never deletes it" : "; zelto never writes it");
      return;
    case platform::Cause::kWorkFileName:
      words.Put("it names a work file of zelto's, which the run deletes at its end");
      return;
    case platform::Cause::kEndedEarly: ShortRead(words, target, stage); return;
    case platform::Cause::kTookPart: words.Put("the disk took only part of a write; it is full"); return;
    case platform::Cause::kStreamClosed:
      words.Put(target.subject == Subject::kUserFile ? "standard input" : "standard output");
      words.Put(" was closed when zelto started");
      return;
    case platform::Cause::kAlreadyOpen: words.Put("it is open already"); return;
    case platform::Cause::kNotGiven: words.Put("it names a descriptor that zelto was not given open"); return;
    case platform::Cause::kLocked:
      words.Put("another run in it has held its lock for a minute; a run stopped with Ctrl-Z, or one waiting for");
      words.Put(" a file it cannot reach, holds it for as long as it is there");
      return;
    case platform::Cause::kLockedNow:
      words.Put("another run in it holds its lock now; a run waits a minute for it at most, and then stops so");
      return;
    case platform::Cause::kChangedName:
      words.Put("its name led to another file when zelto came to write it where it is; it is as it was");
      return;
    case platform::Cause::kTerminalInput:
      words.Put("line 1 of zelto.cfg is empty, so the user file is standard input, and that is the terminal");
      return;
    case platform::Cause::kNone:
    case platform::Cause::kSystem:
    case platform::Cause::kFolderEntries:
    case platform::Cause::kCopyInto: break;
  }
  if (failure.error == 0) {
    words.Put("error ").Number(static_cast<std::uint64_t>(failure.number));
    return;
  }
  if (const std::size_t drive = platform::findings::MissingDrive(target.path)) {
    words.Put("the drive ").Put({target.path, drive}).Put(" does not exist");
    return;
  }
  platform::findings::BlockedFolder blocked = platform::findings::FindBlockedFolder(failure.error, target.path);
  const std::string_view folder(target.path, blocked.length);
  switch (blocked.trouble) {
    case platform::findings::FolderTrouble::kMissing:
      words.Put("the folder ").Quoted(folder).Put(" does not exist");
      return;
    case platform::findings::FolderTrouble::kNotAFolder: words.Quoted(folder).Put(" is a file, not a folder"); return;
    case platform::findings::FolderTrouble::kNone: break;
  }
  words.Put(platform::SystemDescription(failure.error));
}

// A backslash where it separates no folders (POSIX): a path written as on
// Windows names one file of that whole name in the board's folder.
bool HoldsBackslash(std::string_view path) {
  return !platform::findings::BackslashSeparatesFolders() && path.find('\\') != std::string_view::npos;
}

// ReadLine ends a line at CR only, so in a file with bare LF line ends the first line swallows the
// following ones, line feeds included.
bool HoldsLineFeed(const ConfiguredLine& line) { return line.view().find('\n') != std::string_view::npos; }

// The line before its first NUL, as the path is made of it.
std::string_view BeforeNul(const ConfiguredLine& line) {
  std::string_view text = line.view();
  return text.substr(0, text.find('\0'));
}

// Longer than a path may be, before or without a NUL.
bool CutShort(const ConfiguredLine& line) { return BeforeNul(line).size() > kPathCapacity; }

bool NotFound(const platform::Outcome& failure) {
  return failure.number == platform::kFileNotFound || failure.number == platform::kPathNotFound;
}

// How an editor saved zelto.cfg, told by the first bytes of its first line:
// as plain text, as UTF-8 with a byte-order mark (EF BB BF), or as UTF-16
// (FF FE or FE FF, then each character in two bytes, one of them NUL for
// the characters of a path).
enum class Saving : unsigned char { kPlain, kUtf8WithMark, kUtf16Le, kUtf16Be, kUtf16LeNoMark, kUtf16BeNoMark };

Saving SavingOf(const ConfiguredLine& first) {
  const std::string_view text = first.view();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Saving::kUtf8WithMark;
  if (text.substr(0, 2) == "\xFF\xFE" && (text.size() == 2 || (text.size() >= 4 && text[3] == '\0')))
    return Saving::kUtf16Le;
  if (text.substr(0, 2) == "\xFE\xFF" && (text.size() == 2 || text[2] == '\0')) return Saving::kUtf16Be;
  // Without its mark, a path's characters each come with a NUL: after them
  // (little-endian) or before them (big-endian, which ends line 1 at once).
  if (text.size() >= 4 && text[0] != '\0' && text[1] == '\0' && text[2] != '\0' && text[3] == '\0')
    return Saving::kUtf16LeNoMark;
  if (text.size() >= 4 && text[0] == '\0' && text[1] != '\0' && text[2] == '\0' && text[3] != '\0')
    return Saving::kUtf16BeNoMark;
  return Saving::kPlain;
}

// Whether the path of `line`, read as code page 1252 and written in code
// page 437, names what is there (for a bulletin, its folder): then the two
// names, the one looked for and the one meant, on lines of their own.
bool AnsiNameThere(Sentence& words, const Target& target, const ConfiguredLine& line) {
  const std::string_view path = BeforeNul(line).substr(0, kPathCapacity);
  char meant[kPathCapacity + 1];
  for (std::size_t i = 0; i < path.size(); ++i) {
    const int letter = platform::cp437::FromCodePage1252(static_cast<unsigned char>(path[i]));
    if (letter < 0) return false;
    meant[i] = static_cast<char>(letter);
  }
  std::size_t length = path.size();
  meant[length] = '\0';
  const bool bulletin = target.subject == Subject::kPlainBulletin || target.subject == Subject::kAnsiBulletin;
  if (bulletin) {
    // The folder that would hold it, its last separator dropped.
    while (length > 0 && meant[length - 1] != '\\' && meant[length - 1] != '/') --length;
    if (length > 1) meant[--length] = '\0';
  }
  bool above = false;
  for (std::size_t i = 0; i < length; ++i) above = above || static_cast<unsigned char>(path[i]) >= 0x80;
  if (!above || !platform::findings::IsThere(meant)) return false;
  words.Line().Put("line ").Number(static_cast<std::uint64_t>(target.line) + 1);
  words.Put(" of zelto.cfg looks saved as ANSI (code page 1252): zelto looked for ").Quoted(path).Put(";");
  words.Line().Put("save it in code page 437 (OEM-US) to name ").Put(bulletin ? "the folder " : "");
  words.Quoted(std::string_view(meant, length));
  words.Put(", which is there");
  return true;
}

// The usual mistake behind the failure, if one explains it, on the first
// line.
void Hint(Sentence& words, const platform::Outcome& failure, const Target& target, Stage stage) {
  if (target.line >= 0) {
    // A zelto.cfg in UTF-16 is told of on a line of its own; its LF bytes
    // and its length say nothing about the lines the sysop wrote.
    const Saving saving = SavingOf(gConfiguredLines[0]);
    if (saving == Saving::kUtf16Le || saving == Saving::kUtf16Be) return;
    const ConfiguredLine& line = gConfiguredLines[static_cast<std::size_t>(target.line)];
    if (HoldsLineFeed(line)) {
      words.Put("; zelto.cfg has LF line ends; its lines must end with CR LF");
      return;
    }
    if (CutShort(line)) {
      words.Put("; line ").Number(static_cast<std::uint64_t>(target.line) + 1);
      words.Put(" of zelto.cfg is longer than ").Number(kPathCapacity);
      words.Put(" characters, and a path keeps only its first ").Number(kPathCapacity);
      return;
    }
    // Where the system drops the spaces at the end of a name, they are not
    // the mistake.
    std::string_view path(target.path);
    const bool endsInASpace =
        !path.empty() && path.back() == ' ' && platform::findings::NameLengthOnDisk(path) == path.size();
    if (NotFound(failure) && !path.empty() && (path.front() == ' ' || endsInASpace)) {
      words.Put(endsInASpace ? "; the path ends in a space" : "; the path starts with a space");
      words.Put(", which is part of the name");
      return;
    }
  }
  const bool bulletin = target.subject == Subject::kPlainBulletin || target.subject == Subject::kAnsiBulletin;
  if (bulletin && failure.op == platform::Op::kCreate && failure.number == platform::kAccessDenied) {
    switch (platform::findings::ProtectionOf(target.path)) {
      case platform::findings::KernelProtection::kLink:
        words.Put("; it is a link that another account made in a folder where every account may write, which");
        words.Put(" the kernel does not let this run follow (fs.protected_symlinks)");
        return;
      case platform::findings::KernelProtection::kFile:
        words.Put("; it belongs to another account, in a folder where every account may write, and the kernel");
        words.Put(" does not let this run write it there (fs.protected_regular)");
        return;
      case platform::findings::KernelProtection::kNone: break;
    }
  }
  if (target.subject == Subject::kUserFile) {
    const bool refused = failure.number == platform::kAccessDenied || failure.number == platform::kWriteProtected;
    if (failure.op == platform::Op::kOpen && refused && platform::findings::ReadableButNotWritable(target.path)) {
      words.Put("; zelto opens the user file for reading and writing, although it never writes it");
      return;
    }
    if (target.path[0] == '\0' && failure.cause == platform::Cause::kEndedEarly) {
      words.Put("; line 1 of zelto.cfg is empty, and standard input cannot be read the four times that");
      words.Put(" zelto reads the user file");
      return;
    }
  }
  if (target.subject == Subject::kConfiguration && failure.number == platform::kFileNotFound &&
      stage == Stage::kConfiguration) {
    char folder[512];
    std::string_view here = platform::findings::CurrentFolder(folder, sizeof folder);
    if (!here.empty()) words.Put("; zelto reads zelto.cfg in the current folder, ").Quoted(here, From::kSystem);
  }
}

// Who keeps a bulletin from the run: "zelto runs as nobody; the bulletin
// belongs to root, mode 0444".
void WhoMayWrite(Sentence& words, const platform::Outcome& failure, const Target& target,
                 platform::system::Right right = platform::system::Right::kWrite) {
  namespace findings = platform::findings;
  if (failure.error == 0 || findings::ProtectionOf(target.path) != findings::KernelProtection::kNone) return;
  char names[512];
  const findings::Refused refused = findings::WhyRefused(failure.error, target.path, names, sizeof names, right);
  const bool reading = right == platform::system::Right::kRead;
  const char* file = target.subject == Subject::kConfiguration ? "zelto.cfg"
                     : target.subject == Subject::kUserFile    ? "the user file"
                                                               : "the bulletin";
  auto folder = [&words, &refused]() {
    char here[512];
    if (!refused.folder.empty()) {
      words.Put("the folder ").Quoted(refused.folder);
    } else if (std::string_view current = findings::CurrentFolder(here, sizeof here); !current.empty()) {
      words.Put("the folder ").Quoted(current, From::kSystem);
    } else {
      words.Put("the current folder");
    }
  };
  switch (refused.kind) {
    case findings::Refusal::kOwnerAndMode:
      words.Line().Put("zelto runs as ").Put(refused.account).Put("; ");
      if (refused.ofFolder) folder();
      else words.Put(file);
      words.Put(" belongs to ").Put(refused.owner);
      if (!refused.group.empty()) words.Put(" and the group ").Put(refused.group);
      words.Put(", mode ").Octal(refused.mode);
      return;
    case findings::Refusal::kReadOnlyAttribute:
      words.Line().Put("the bulletin has the read-only attribute; attrib -r takes it off");
      return;
    case findings::Refusal::kHeldOpen:
      words.Line().Put("another program holds the bulletin open, letting no other write it");
      return;
    case findings::Refusal::kPermissions:
      words.Line().Put("zelto runs as ").Put(refused.account).Put("; the permissions of ");
      if (refused.ofFolder) {
        folder();
        words.Put(" do not let that account make files in it");
      } else {
        words.Put(file).Put(reading ? " do not let that account read it" : " do not let that account write it");
      }
      return;
    case findings::Refusal::kUnknown: return;
  }
}

// What to do about the failure, when the mistake behind it is a usual one,
// on lines of their own after the first.
void Advice(Sentence& words, const platform::Outcome& failure, const Target& target, Stage stage) {
  const Saving first = SavingOf(gConfiguredLines[0]);
  if (target.subject == Subject::kUserFile && (first == Saving::kUtf16LeNoMark || first == Saving::kUtf16BeNoMark)) {
    words.Line().Put("zelto.cfg was saved as UTF-16 ").Put(first == Saving::kUtf16LeNoMark ? "LE" : "BE");
    words.Put(" without a byte-order mark, whose NUL bytes cut the path short;");
    words.Line().Put("save it as plain text (ANSI, or code page 437) with CR LF line ends");
    return;
  }
  if (target.line >= 0 && NotFound(failure) &&
      HoldsBackslash(BeforeNul(gConfiguredLines[static_cast<std::size_t>(target.line)]))) {
    words.Line().Put("on this system \\ is part of a name, not a separator of folders; write the path with /");
    return;
  }
  if (target.line >= 0 && NotFound(failure)) {
    const ConfiguredLine& line = gConfiguredLines[static_cast<std::size_t>(target.line)];
    const Saving saving = SavingOf(gConfiguredLines[0]);
    if (target.line == 0 && saving != Saving::kPlain) {
      words.Line().Put("zelto.cfg was saved as ");
      switch (saving) {
        case Saving::kUtf8WithMark: words.Put("UTF-8 with BOM, whose bytes begin line 1;"); break;
        case Saving::kUtf16Le: words.Put("UTF-16 LE, whose NUL bytes cut the path short;"); break;
        case Saving::kUtf16Be: words.Put("UTF-16 BE, whose NUL bytes cut the path short;"); break;
        case Saving::kPlain:
        case Saving::kUtf16LeNoMark:
        case Saving::kUtf16BeNoMark: break;
      }
      words.Line().Put("save it as plain text (ANSI, or code page 437) with CR LF line ends");
      return;
    }
    // Notepad's "ANSI" is code page 1252 on a western Windows: its letters
    // above 127 are other letters in code page 437, and so another name.
    if (platform::findings::PathsInCodePage437() && AnsiNameThere(words, target, line)) return;
    // The bytes of a name typed in UTF-8 are other characters in code page
    // 437, and so another name.
    if (platform::findings::PathsInCodePage437() && Utf8Kind(BeforeNul(line)) == Utf8::kMultibyte) {
      words.Line().Put("line ").Number(static_cast<std::uint64_t>(target.line) + 1);
      words.Put(" of zelto.cfg is UTF-8 text, but zelto reads code page 437;");
      words.Line().Put("save it in code page 437 (OEM-US) to name ").Quoted(BeforeNul(line), From::kSystem);
      return;
    }
  }
  if (failure.error != 0 && platform::findings::MissingDrive(target.path) != 0) {
    words.Line().Put("a mapped network drive is there only for the logon that mapped it;");
    words.Line().Put("for a scheduled task, name the share itself: \\\\server\\share\\...");
    return;
  }
  const bool bulletin = target.subject == Subject::kPlainBulletin || target.subject == Subject::kAnsiBulletin;
  if (bulletin && failure.op == platform::Op::kCreate && failure.number == platform::kAccessDenied) {
    WhoMayWrite(words, failure, target);
    return;
  }
  if (bulletin && failure.number == platform::kWriteProtected && platform::findings::OnReadOnlyDisk(target.path)) {
    words.Line().Put("the file system that holds the bulletin takes no writes");
    if (platform::system::kOwnersAndModes) {
      words.Put(": it is mounted read-only, or read-only for the service");
      words.Line().Put("(systemd's ProtectSystem=, ReadOnlyPaths=; ReadWritePaths= opens a folder to it)");
    } else {
      words.Put(": the disk is write-protected");
    }
    return;
  }
  if (failure.cause == platform::Cause::kTerminalInput) {
    words.Line().Put("zelto asks nothing at the keyboard: name the user file on line 1 of zelto.cfg");
    return;
  }
  const bool leftAlone = target.subject == Subject::kUserFile || target.subject == Subject::kConfiguration;
  if (leftAlone && failure.op == platform::Op::kOpen && failure.number == platform::kAccessDenied &&
      !platform::findings::ReadableButNotWritable(target.path)) {
    WhoMayWrite(words, failure, target, platform::system::Right::kRead);
    return;
  }
  if (target.subject == Subject::kConfiguration && failure.number == platform::kFileNotFound &&
      stage == Stage::kConfiguration) {
    char name[256];
    const std::string_view like = platform::findings::LookAlike("zelto.cfg", name, sizeof name);
    if (like.empty()) return;
    words.Line().Quoted(like, From::kSystem);
    words.Put(like.size() > 9 ? " is here (Windows hides \".txt\"); rename it zelto.cfg"
                              : " is here; rename it zelto.cfg, all in lower case");
  }
}

// The note on a bulletin's path that names another file than the sysop
// meant: a space at either end, kept in the name, a path cut at 79, a
// backslash that separates no folders here; or an empty line that sends
// the bulletin to standard output while the other goes to a file (both on
// standard output are the sysop's choice).
void Note(Sentence& words, int number, const ConfiguredLine& line, std::string_view path, const char* bulletin,
          std::string_view other, bool foreseen) {
  const char* written = foreseen ? " bulletin would be written " : " bulletin was written ";
  if (path.empty()) {
    if (other.empty()) return;
    words.Put("zelto: note: ");
    if (*gLinesThere < static_cast<std::size_t>(number)) {
      words.Put("zelto.cfg has ").Number(*gLinesThere).Put(*gLinesThere == 1 ? " line" : " lines");
      words.Put(", no line ").Number(static_cast<std::uint64_t>(number));
    } else {
      words.Put("line ").Number(static_cast<std::uint64_t>(number)).Put(" of zelto.cfg is empty");
    }
    words.Put("; the ").Put(bulletin).Put(written).Put("to standard output\n");
    return;
  }
  const std::string_view kept = path.substr(0, platform::findings::NameLengthOnDisk(path));
  const bool cut = CutShort(line);
  const bool starts = path.front() == ' ';
  const bool ends = !kept.empty() && kept.back() == ' ';
  const bool backslash = HoldsBackslash(kept);
  if (!cut && !starts && !ends && !backslash) return;
  words.Put("zelto: note: line ").Number(static_cast<std::uint64_t>(number)).Put(" of zelto.cfg ");
  if (cut) words.Put("is longer than ").Number(kPathCapacity).Put(" characters");
  else if (starts && ends) words.Put("starts and ends with a space");
  else if (starts) words.Put("starts with a space");
  else if (ends) words.Put("ends in a space");
  else words.Put("has a \\, which is part of a name here, not a separator of folders (/)");
  words.Put("; the ").Put(bulletin).Put(written).Put("as ").Quoted(kept).Put("\n");
}

}  // namespace

std::string_view ExplainFailure(const platform::Outcome& failure, Stage stage, int file,
                                char (&buffer)[kExplanationCapacity]) {
  const Target target = Find(stage, file);
  Sentence words(buffer);
  words.Put("zelto: cannot ");
  if (stage == Stage::kFolderLock) {
    words.Put("lock ");
    Name(words, target);
  } else if (failure.op == platform::Op::kSyncFolder) {
    words.Put("put ");
    Name(words, target);
    words.Put(" on disk");
  } else if (failure.cause == platform::Cause::kCopyInto) {
    // Its complete copy is beside it, for the next run to put in place.
    words.Put("copy tonight's bulletin into ");
    Name(words, target);
  } else if (failure.cause == platform::Cause::kFolderEntries) {
    // The bulletin is in its place already; the folder that holds its name
    // is not on disk yet.
    words.Put("put the folder of ");
    Name(words, target);
    words.Put(" on disk");
  } else {
    words.Put(Verb(failure.op)).Put(" ");
    Name(words, target);
  }
  words.Put(": ");
  Reason(words, failure, target, stage);
  Hint(words, failure, target, stage);
  Advice(words, failure, target, stage);
  return words.End();
}

namespace {

const char* WayWords(platform::BulletinWay way) {
  switch (way) {
    case platform::BulletinWay::kStandardOutput: return "written to standard output";
    case platform::BulletinWay::kGivenDescriptor: return "written through the descriptor the run is given";
    case platform::BulletinWay::kAsItIs: return "written as it is (a device or a FIFO)";
    case platform::BulletinWay::kNew: return "a new file";
    case platform::BulletinWay::kRenamedOver: return "written aside, then renamed over yesterday's";
    case platform::BulletinWay::kCopiedInto: return "made whole beside it, then copied into yesterday's file";
  }
  return "written";
}

}  // namespace

std::string_view ForeseeRun(const Foresight& foresight, char (&buffer)[kExplanationCapacity]) {
  Sentence words(buffer);
  char here[512];
  const std::string_view folder = platform::findings::CurrentFolder(here, sizeof here);
  char account[256];
  const std::string_view who = platform::findings::RunAccount(account, sizeof account);
  words.Put("zelto: --check: tonight's run would complete");
  if (!who.empty()) words.Put(", as ").Put(who);
  if (!folder.empty()) words.Put(", in ").Quoted(folder, From::kSystem);
  words.Put(":");
  words.Line().Put("  the user file ");
  if (gUserFilePath->standardStream()) words.Put("(standard input)");
  else words.Quoted(gUserFilePath->c_str());
  if (!foresight.counted) {
    words.Put(": read by the run; --check does not read what can be read only once");
  } else {
    words.Put(": ").Number(static_cast<std::uint64_t>(foresight.users));
    words.Put(foresight.users == 1 ? " user" : " users").Put(" after the BBS's two records");
  }
  auto bulletin = [&words](const char* name, const PathBinding& path, platform::BulletinWay way) {
    words.Line().Put("  the ").Put(name).Put(" bulletin ");
    if (path.standardStream()) words.Put("(standard output)");
    else words.Quoted(path.c_str());
    words.Put(": ").Put(WayWords(way));
  };
  bulletin("plain", *gPlainBulletinPath, foresight.plain);
  bulletin("ANSI", *gAnsiBulletinPath, foresight.ansi);
  words.Line().Put("  the eight work files made and deleted in the current folder; its lock is free");
  words.Line().Put("--check cannot foresee what only writing meets: a full disk, an input/output error");
  return words.End();
}

std::string_view ForeseenStop(int number, char (&buffer)[kExplanationCapacity]) {
  Sentence words(buffer);
  words.Put("zelto: --check: tonight's run would stop so, with exit status ");
  words.Number(static_cast<std::uint64_t>(number)).Put("; --check wrote nothing");
  return words.End();
}

std::string_view NoteLikelyMistakes(char (&buffer)[kExplanationCapacity], bool foreseen) {
  Sentence words(buffer);
  Note(words, 2, gConfiguredLines[1], gAnsiBulletinPath->c_str(), "ANSI", gPlainBulletinPath->c_str(), foreseen);
  Note(words, 3, gConfiguredLines[2], gPlainBulletinPath->c_str(), "plain", gAnsiBulletinPath->c_str(), foreseen);
  return words.Shown();
}

void WriteNotes(bool foreseen) {
  char buffer[kExplanationCapacity];
  const std::string_view notes = NoteLikelyMistakes(buffer, foreseen);
  if (!notes.empty()) platform::process::WriteStandardError(notes);
}

}  // namespace zelto
