// The failures a sysop meets, made for real: missing, unreadable and
// read-only files, folders where files should be, no free handle, a full
// disk, a closed standard output, and the usual mistakes in zelto.cfg. Each
// row is one whole run of zelto in a scratch folder holding a small user
// file and a zelto.cfg, with its report on standard output byte for byte and
// the line on standard error that says it in words.
//
// The suite runs as root in CI, and root ignores file modes: the rows about
// modes run the program as uid/gid 65534 (or as the user the suite runs as,
// when that is not root, for whom the modes count anyway).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_TESTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_TESTS_SANITIZED 1
#endif

namespace zelto::testing {
namespace {

#ifdef ZELTO_TESTS_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::string& SmallUsers() {
  static const std::string users = UserFile(kSmallTable);
  return users;
}

// What a row changes before the run; it may change the launch too, and it
// returns why the row cannot run here, or "" to go ahead.
struct Setting {
  const fs::path& folder;
  Launch& launch;
  Disk& disk;
};
using Setup = std::function<std::string(Setting&)>;

struct Row {
  const char* name;
  Setup setup;
  int status;
  std::string report;          // the whole of standard output
  std::string words;           // standard error after "zelto: ", without its line end;
                               // {folder} stands for the folder the run is in
  std::set<std::string> left;  // the work files left behind
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::set<std::string> kAllWorkFiles(kWorkFileNames.begin(), kWorkFileNames.end());
const std::set<std::string> kNone;

void Mode(const fs::path& path, unsigned mode) {
  ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
}

// The user file and its folder open to anyone, for rows run unprivileged
// that must get past the census.
void OpenToAnyone(Setting& s) {
  Mode(s.folder, 0777);
  Mode(s.folder / "users.dat", 0666);
  s.launch.unprivileged = true;
}

void Configure(Setting& s, const std::string& users, const std::string& ansi, const std::string& plain) {
  WriteFile(s.folder / "zelto.cfg", Config(users, ansi, plain));
}

// A folder whose name, with "/users.dat" after it, makes a path of 80
// characters: the path zelto uses lacks the last "t".
const std::string kLongFolder(70, 'b');

// The name that /etc/passwd or /etc/group gives a number, as the words of a
// refused bulletin name an account: "user 65534" when it has none.
std::string AccountName(const char* file, const char* kind, unsigned number) {
  std::ifstream accounts(file);
  std::string line;
  while (std::getline(accounts, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::size_t third = line.find(':', second + 1);
    if (line.substr(second + 1, third - second - 1) == std::to_string(number)) return line.substr(0, first);
  }
  return std::string(kind) + " " + std::to_string(number);
}

// The account that a row run unprivileged is, and the owner and group of
// the files the suite makes.
std::string RunAccount() {
  return AccountName("/etc/passwd", "user", ::geteuid() == 0 ? kNobody : static_cast<unsigned>(::geteuid()));
}
std::string FileOwner() { return AccountName("/etc/passwd", "user", static_cast<unsigned>(::geteuid())); }
std::string FileGroup() { return AccountName("/etc/group", "group", static_cast<unsigned>(::getegid())); }

// zelto.cfg as an editor saves it in UTF-16, its mark first: each character
// in two bytes, little-endian or big-endian.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += bigEndian ? '\0' : c;
    bytes += bigEndian ? c : '\0';
  }
  return bytes;
}

const std::string kSaveAsPlainText = "\nzelto: save it as plain text (ANSI, or code page 437) with CR LF line ends";

const Row kRows[] = {
    // The configuration file.
    {"ConfigMissing",
     [](Setting& s) {
       fs::remove(s.folder / "zelto.cfg");
       return "";
     },
     2, Report(2, "0001:0101"),
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, "
     "\"{folder}\"",
     kNone},
    {"ConfigUnreadable",
     [](Setting& s) {
       Mode(s.folder / "zelto.cfg", 0);
       s.launch.unprivileged = true;
       return "";
     },
     5, Report(5, "0001:0101"),
     "cannot open zelto.cfg: Permission denied\nzelto: zelto runs as " + RunAccount() + "; zelto.cfg belongs to " +
         FileOwner() + ", mode 0000",
     kNone},
    {"ConfigIsAFolder",
     [](Setting& s) {
       fs::remove(s.folder / "zelto.cfg");
       fs::create_directory(s.folder / "zelto.cfg");
       return "";
     },
     5, Report(5, "0001:0103"), "cannot read zelto.cfg: Is a directory", kNone},
    {"NoHandleForConfig",
     // The loader needs a free descriptor to start the program at all; with
     // standard input closed it has fd 0, which the program then fills.
     // The sanitizer runtime itself cannot start with three descriptors.
     [](Setting& s) {
       if (kSanitized)
         return "the sanitizer runtime needs descriptors of its own at start-up; the ordinary build runs this row";
       s.launch.fileLimit = 3;
       s.launch.input = Input::kClosed;
       return "";
     },
     4, Report(4, "0001:0101"), "cannot open zelto.cfg: Too many open files", kNone},
    // The user file.
    {"UserFileMissing",
     [](Setting& s) {
       fs::remove(s.folder / "users.dat");
       return "";
     },
     2, Report(2, "0002:0101"), "cannot open the user file \"users.dat\": No such file or directory", kNone},
    // At the root a missing file has its folder: "/" always exists.
    {"UserFileMissingAtTheRoot",
     [](Setting& s) {
       Configure(s, "/zelto-test-no-such-users.dat", "ansi.txt", "plain.txt");
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"/zelto-test-no-such-users.dat\": No such file or directory", kNone},
    {"UserFileFolderMissing",
     [](Setting& s) {
       Configure(s, "nowhere/users.dat", "ansi.txt", "plain.txt");
       return "";
     },
     3, Report(3, "0002:0101"),
     "cannot open the user file \"nowhere/users.dat\": the folder \"nowhere\" does not exist", kNone},
    {"UserFilePathThroughAFile",
     [](Setting& s) {
       Configure(s, "users.dat/users.dat", "ansi.txt", "plain.txt");
       return "";
     },
     3, Report(3, "0002:0101"),
     "cannot open the user file \"users.dat/users.dat\": \"users.dat\" is a file, not a folder", kNone},
    {"UserFileSymlinkLoop",
     [](Setting& s) {
       fs::create_symlink("loop.dat", s.folder / "loop.dat");
       Configure(s, "loop.dat", "ansi.txt", "plain.txt");
       return "";
     },
     3, Report(3, "0002:0101"), "cannot open the user file \"loop.dat\": Too many levels of symbolic links", kNone},
    {"UserFileUnreadable",
     [](Setting& s) {
       Mode(s.folder / "users.dat", 0);
       s.launch.unprivileged = true;
       return "";
     },
     5, Report(5, "0002:0101"),
     "cannot open the user file \"users.dat\": Permission denied\nzelto: zelto runs as " + RunAccount() +
         "; the user file belongs to " + FileOwner() + ", mode 0000",
     kNone},
    {"UserFileReadOnly",
     [](Setting& s) {
       Mode(s.folder / "users.dat", 0444);
       s.launch.unprivileged = true;
       return "";
     },
     5, Report(5, "0002:0101"),
     "cannot open the user file \"users.dat\": Permission denied; zelto opens the user file for reading "
     "and writing, although it never writes it",
     kNone},
    {"UserFileIsAFolder",
     [](Setting& s) {
       fs::remove(s.folder / "users.dat");
       fs::create_directory(s.folder / "users.dat");
       return "";
     },
     5, Report(5, "0002:0101"), "cannot open the user file \"users.dat\": Is a directory", kNone},
    {"UserFileEmpty",
     [](Setting& s) {
       WriteFile(s.folder / "users.dat", "");
       return "";
     },
     100, Report(100, "0002:0103"),
     "cannot read the user file \"users.dat\": it is empty; a user file starts with the two records that "
     "the BBS keeps for itself",
     kNone},
    {"UserFileOneRecord",
     [](Setting& s) {
       WriteFile(s.folder / "users.dat", SmallUsers().substr(0, 1567));
       return "";
     },
     100, Report(100, "0002:0103"),
     "cannot read the user file \"users.dat\": it holds only one record; a user file starts with the two "
     "records that the BBS keeps for itself",
     kNone},
    {"UserFileEndsInARecord",
     [](Setting& s) {
       WriteFile(s.folder / "users.dat", SmallUsers() + std::string(1000, 'x'));
       return "";
     },
     100, Report(100, "0002:0103"),
     "cannot read the user file \"users.dat\": it is 19804 bytes, not a whole number of 1567-byte records", kNone},
    {"UserFileFromClosedStandardInput",
     [](Setting& s) {
       Configure(s, "", "ansi.txt", "plain.txt");
       s.launch.input = Input::kClosed;
       return "";
     },
     103, Report(103, "0002:0101"),
     "cannot open the user file (standard input): standard input was closed when zelto started", kNone},
    {"UserFileFromEmptyStandardInput",
     [](Setting& s) {
       Configure(s, "", "ansi.txt", "plain.txt");
       return "";
     },
     100, Report(100, "0002:0103"),
     "cannot read the user file (standard input): standard input ends inside a record or before two "
     "records; line 1 of zelto.cfg is empty, and standard input cannot be read the four times that zelto "
     "reads the user file",
     kNone},
    // zelto.cfg saved with LF line ends is one line 1, LF and all. Without a
    // folder in the paths no file has that name (002); with one, the run
    // looks for a "folder" made of all the text before the first slash (003).
    {"ConfigWithLineFeeds",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", "users.dat\nansi.txt\nplain.txt\n");
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"users.dat\\nansi.txt\\nplain.txt\\n\": No such file or directory; zelto.cfg has "
     "LF line ends; its lines must end with CR LF",
     kNone},
    {"ConfigWithLineFeedsAndABulletinFolder",
     [](Setting& s) {
       fs::create_directory(s.folder / "bulletin");
       WriteFile(s.folder / "zelto.cfg", "users.dat\nbulletin/top15.ans\nbulletin/top15.txt\n");
       return "";
     },
     3, Report(3, "0002:0101"),
     "cannot open the user file \"users.dat\\nbulletin/top15.ans\\nbulletin/top15.txt\\n\": the folder "
     "\"users.dat\\nbulletin\" does not exist; zelto.cfg has LF line ends; its lines must end with CR LF",
     kNone},
    // Read as one long line 1, which keeps its first 79 characters: the
    // line ends are the one reason the words give.
    {"ConfigWithLineFeedsAndALongFirstLine",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg",
                 "users.dat\nbulletin-of-the-board-with-a-long-name-for-its-ansi-screens.ans\nplain.txt\n");
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file "
     "\"users.dat\\nbulletin-of-the-board-with-a-long-name-for-its-ansi-screens.ans\\nplain\": "
     "No such file or directory; zelto.cfg has LF line ends; its lines must end with CR LF",
     kNone},
    {"UserFilePathCutAt79",
     [](Setting& s) {
       fs::create_directory(s.folder / kLongFolder);
       fs::rename(s.folder / "users.dat", s.folder / kLongFolder / "users.dat");
       Configure(s, kLongFolder + "/users.dat", "ansi.txt", "plain.txt");
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"" + kLongFolder +
         "/users.da\": No such file or directory; line 1 of zelto.cfg "
         "is longer than 79 characters, and a path keeps only its first 79",
     kNone},
    {"UserFileNameEndsInASpace",
     [](Setting& s) {
       Configure(s, "users.dat ", "ansi.txt", "plain.txt");
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"users.dat \": No such file or directory; the path ends in a space, which is part "
     "of the name",
     kNone},
    // zelto.cfg saved by an editor as UTF-8 with a byte-order mark, or as
    // UTF-16: the path of line 1 begins with the mark, or ends at the first
    // NUL byte.
    {"ConfigSavedAsUtf8WithBom",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", "\xEF\xBB\xBF" + Config("users.dat", "ansi.txt", "plain.txt"));
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"\xEF\xBB\xBFusers.dat\": No such file or directory\nzelto: zelto.cfg was saved as "
     "UTF-8 with BOM, whose bytes begin line 1;" +
         kSaveAsPlainText,
     kNone},
    {"ConfigSavedAsUtf16Le",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", Utf16(Config("users.dat", "ansi.txt", "plain.txt"), false));
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"\xFF\xFEu\": No such file or directory\nzelto: zelto.cfg was saved as UTF-16 LE, "
     "whose NUL bytes cut the path short;" +
         kSaveAsPlainText,
     kNone},
    {"ConfigSavedAsUtf16Be",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", Utf16(Config("users.dat", "ansi.txt", "plain.txt"), true));
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"\xFE\xFF\": No such file or directory\nzelto: zelto.cfg was saved as UTF-16 BE, "
     "whose NUL bytes cut the path short;" +
         kSaveAsPlainText,
     kNone},
    // UTF-16 without its mark: little-endian, the path cut after its first
    // character; big-endian, line 1 empty at once.
    {"ConfigSavedAsUtf16LeWithoutMark",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", Utf16(Config("users.dat", "ansi.txt", "plain.txt"), false).substr(2));
       return "";
     },
     2, Report(2, "0002:0101"),
     "cannot open the user file \"u\": No such file or directory\nzelto: zelto.cfg was saved as UTF-16 LE without a "
     "byte-order mark, whose NUL bytes cut the path short;" +
         kSaveAsPlainText,
     kNone},
    {"ConfigSavedAsUtf16BeWithoutMark",
     [](Setting& s) {
       WriteFile(s.folder / "zelto.cfg", Utf16(Config("users.dat", "ansi.txt", "plain.txt"), true).substr(2));
       return "";
     },
     100, Report(100, "0002:0103"),
     "cannot read the user file (standard input): standard input ends inside a record or before two records; line 1 "
     "of zelto.cfg is empty, and standard input cannot be read the four times that zelto reads the user file\nzelto: "
     "zelto.cfg was saved as UTF-16 BE without a byte-order mark, whose NUL bytes cut the path short;" +
         kSaveAsPlainText,
     kNone},
    // zelto.cfg under a name that is not quite its own.
    {"ConfigNamedInCapitals",
     [](Setting& s) {
       fs::rename(s.folder / "zelto.cfg", s.folder / "ZELTO.CFG");
       return "";
     },
     2, Report(2, "0001:0101"),
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, "
     "\"{folder}\"\nzelto: \"ZELTO.CFG\" is here; rename it zelto.cfg, all in lower case",
     kNone},
    {"ConfigWithAHiddenTxt",
     [](Setting& s) {
       fs::rename(s.folder / "zelto.cfg", s.folder / "zelto.cfg.txt");
       return "";
     },
     2, Report(2, "0001:0101"),
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, "
     "\"{folder}\"\nzelto: \"zelto.cfg.txt\" is here (Windows hides \".txt\"); rename it zelto.cfg",
     kNone},
    // A complete run whose bulletin has a name that is likely not the one
    // meant: the run as it is, and a note on standard error.
    {"PlainBulletinNameEndsInASpace",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "plain.txt ");
       return "";
     },
     0, "", "note: line 3 of zelto.cfg ends in a space; the plain bulletin was written as \"plain.txt \"", kNone},
    {"AnsiBulletinNameStartsWithASpace",
     [](Setting& s) {
       Configure(s, "users.dat", " ansi.txt", "plain.txt");
       return "";
     },
     0, "", "note: line 2 of zelto.cfg starts with a space; the ANSI bulletin was written as \" ansi.txt\"", kNone},
    {"BothBulletinNamesWithSpaces",
     [](Setting& s) {
       Configure(s, "users.dat", " ansi.txt ", "plain.txt ");
       return "";
     },
     0, "",
     "note: line 2 of zelto.cfg starts and ends with a space; the ANSI bulletin was written as \" ansi.txt \"\n"
     "zelto: note: line 3 of zelto.cfg ends in a space; the plain bulletin was written as \"plain.txt \"",
     kNone},
    {"PlainBulletinPathCutAt79",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", std::string(85, 'p'));
       return "";
     },
     0, "",
     "note: line 3 of zelto.cfg is longer than 79 characters; the plain bulletin was written as \"" +
         std::string(79, 'p') + "\"",
     kNone},
    // Spaces inside a name, and a user file found under a name with one at
    // its end, are what the sysop wrote: no note.
    {"BulletinNamesWithSpacesInside",
     [](Setting& s) {
       Configure(s, "users.dat", "top 15.ans", "top 15.txt");
       return "";
     },
     0, "", "", kNone},
    {"UserFileFoundWithASpaceAtItsEnd",
     [](Setting& s) {
       fs::rename(s.folder / "users.dat", s.folder / "users.dat ");
       Configure(s, "users.dat ", "ansi.txt", "plain.txt");
       return "";
     },
     0, "", "", kNone},
    // The work files.
    // Standard input, output and error, the folder's lock, the user file: the
    // first work file finds no handle.
    {"NoHandleForTheFirstWorkFile",
     [](Setting& s) {
       s.launch.fileLimit = 5;
       return "";
     },
     4, Report(4, "0003:0102"), "cannot create the work file \"ul.dat\": Too many open files", kNone},
    {"WorkFolderNotWritable",
     [](Setting& s) {
       OpenToAnyone(s);
       Mode(s.folder, 0555);
       return "";
     },
     5, Report(5, "0003:0102"), "cannot create the work file \"ul.dat\": Permission denied", kNone},
    {"WorkFileIsAFolder",
     [](Setting& s) {
       fs::create_directory(s.folder / "ul.dat");
       return "";
     },
     5,
     Report(5, "0003:0102"),
     "cannot create the work file \"ul.dat\": Is a directory",
     {"ul.dat"}},
    {"TotalsFileIsAFolder",
     [](Setting& s) {
       fs::create_directory(s.folder / "totalq.dat");
       return "";
     },
     5,
     Report(5, "000A:0102"),
     "cannot create the work file \"totalq.dat\": Is a directory",
     {"ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat"}},
    // A work file left read-only is replaced by a fresh one all the same: the
    // folder is the run's to write.
    {"ReadOnlyTopFileIsReplaced",
     [](Setting& s) {
       OpenToAnyone(s);
       WriteFile(s.folder / "top15q.dat", "");
       Mode(s.folder / "top15q.dat", 0444);
       return "";
     },
     0, "", "", kNone},
    {"WorkFilesOnAFullDisk",
     [](Setting& s) {
       // 2000 users make an "ul.dat" of 82000 bytes, more than the disk holds.
       fs::path disk = s.folder / "disk";
       if (std::string why = s.disk.Mount(disk, "size=64k"); !why.empty())
         return "it needs a small disk of its own: " + why;
       WriteFile(s.folder / "users.dat", RandomUserFile(2000, "realistic", 7));
       WriteFile(disk / "zelto.cfg", Config((s.folder / "users.dat").string(), "ansi.txt", "plain.txt"));
       s.launch.directory = disk;
       return std::string();
     },
     101,
     Report(101, "0003:0104"),
     "cannot write the work file \"ul.dat\": No space left on device",
     {"ul.dat"}},
    // The bulletins.
    {"PlainBulletinFolderMissing",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "nowhere/plain.txt");
       return "";
     },
     3, Report(3, "000D:0102"),
     "cannot create the plain bulletin \"nowhere/plain.txt\": the folder \"nowhere\" does not exist", kAllWorkFiles},
    {"PlainBulletinPathThroughAFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "users.dat/plain.txt");
       return "";
     },
     3, Report(3, "000D:0102"),
     "cannot create the plain bulletin \"users.dat/plain.txt\": \"users.dat\" is a file, not a folder", kAllWorkFiles},
    {"PlainBulletinALinkToItself",
     [](Setting& s) {
       fs::create_symlink("plain.txt", s.folder / "plain.txt");
       return "";
     },
     3, Report(3, "000D:0102"), "cannot create the plain bulletin \"plain.txt\": Too many levels of symbolic links",
     kAllWorkFiles},
    {"PlainBulletinIsAFolder",
     [](Setting& s) {
       fs::create_directory(s.folder / "plain.txt");
       return "";
     },
     5, Report(5, "000D:0102"), "cannot create the plain bulletin \"plain.txt\": Is a directory", kAllWorkFiles},
    {"AnsiBulletinIsAFolder",
     [](Setting& s) {
       fs::create_directory(s.folder / "ansi.txt");
       return "";
     },
     5, Report(5, "000E:0102"), "cannot create the ANSI bulletin \"ansi.txt\": Is a directory", kAllWorkFiles},
    {"AnsiBulletinFolderMissing",
     [](Setting& s) {
       Configure(s, "users.dat", "nowhere/ansi.txt", "plain.txt");
       return "";
     },
     3, Report(3, "000E:0102"),
     "cannot create the ANSI bulletin \"nowhere/ansi.txt\": the folder \"nowhere\" does not exist", kAllWorkFiles},
    {"PlainBulletinReadOnly",
     [](Setting& s) {
       OpenToAnyone(s);
       WriteFile(s.folder / "plain.txt", "old bulletin\r\n");
       Mode(s.folder / "plain.txt", 0444);
       return "";
     },
     5, Report(5, "000D:0102"),
     "cannot create the plain bulletin \"plain.txt\": Permission denied\nzelto: zelto runs as " + RunAccount() +
         "; the bulletin belongs to " + FileOwner() + ", mode 0444",
     kAllWorkFiles},
    // Who may write the bulletin: its group, which the run is not in.
    {"AnsiBulletinOnlyItsGroupMayWrite",
     [](Setting& s) {
       OpenToAnyone(s);
       WriteFile(s.folder / "ansi.txt", "old bulletin\r\n");
       Mode(s.folder / "ansi.txt", 0464);
       return "";
     },
     5, Report(5, "000E:0102"),
     "cannot create the ANSI bulletin \"ansi.txt\": Permission denied\nzelto: zelto runs as " + RunAccount() +
         "; the bulletin belongs to " + FileOwner() + " and the group " + FileGroup() + ", mode 0464",
     kAllWorkFiles},
    // No bulletin yet, in a folder where the run may not make one, whether
    // the run's account owns the folder or not.
    {"PlainBulletinInAFolderNotWritable",
     [](Setting& s) {
       OpenToAnyone(s);
       fs::create_directory(s.folder / "bulletins");
       Mode(s.folder / "bulletins", 0555);
       Configure(s, "users.dat", "ansi.txt", "bulletins/plain.txt");
       return "";
     },
     5, Report(5, "000D:0102"),
     "cannot create the plain bulletin \"bulletins/plain.txt\": Permission denied\nzelto: zelto runs as " +
         RunAccount() + "; the folder \"bulletins\" belongs to " + FileOwner() + ", mode 0555",
     kAllWorkFiles},
    {"PlainBulletinOnAFullDevice",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "/dev/full");
       return "";
     },
     101, Report(101, "000D:0104"), "cannot write the plain bulletin \"/dev/full\": No space left on device",
     kAllWorkFiles},
    {"AnsiBulletinOnAFullDevice",
     [](Setting& s) {
       Configure(s, "users.dat", "/dev/full", "plain.txt");
       return "";
     },
     101, Report(101, "000E:0104"), "cannot write the ANSI bulletin \"/dev/full\": No space left on device",
     kAllWorkFiles},
    {"PlainBulletinAFifoWithNoReader",
     [](Setting& s) {
       if (::mkfifo((s.folder / "plain.txt").c_str(), 0666) != 0) return std::string("mkfifo failed");
       return std::string();
     },
     152, Report(152, "000D:0102"), "cannot create the plain bulletin \"plain.txt\": No such device or address",
     kAllWorkFiles},
    {"PlainBulletinOnAReadOnlyDisk",
     [](Setting& s) {
       if (std::string why = s.disk.Mount(s.folder / "disk", "size=64k"); !why.empty())
         return "it needs a disk of its own: " + why;
       if (::mount(nullptr, (s.folder / "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
         return std::string("cannot make the tmpfs read-only");
       Configure(s, "users.dat", "ansi.txt", "disk/plain.txt");
       return std::string();
     },
     150, Report(150, "000D:0102"),
     "cannot create the plain bulletin \"disk/plain.txt\": Read-only file system\nzelto: the file system that holds "
     "the bulletin takes no writes: it is mounted read-only, or read-only for the service\nzelto: (systemd's "
     "ProtectSystem=, ReadOnlyPaths=; ReadWritePaths= opens a folder to it)",
     kAllWorkFiles},
    // The two files zelto only reads, and the work files, named as bulletins
    // or reached by a work file's name.
    {"PlainBulletinIsTheUserFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "./users.dat");
       return "";
     },
     5, Report(5, "000D:0102"),
     "cannot create the plain bulletin \"./users.dat\": it is the user file \"users.dat\"; zelto never writes it",
     kAllWorkFiles},
    {"AnsiBulletinIsTheConfiguration",
     [](Setting& s) {
       Configure(s, "users.dat", "zelto.cfg", "plain.txt");
       return "";
     },
     5, Report(5, "000E:0102"), "cannot create the ANSI bulletin \"zelto.cfg\": it is zelto.cfg; zelto never writes it",
     kAllWorkFiles},
    {"PlainBulletinNamesAWorkFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "ul.dat");
       return "";
     },
     5, Report(5, "000D:0102"),
     "cannot create the plain bulletin \"ul.dat\": it names a work file of zelto's, which the run deletes at its end",
     kAllWorkFiles},
    {"UserFileNamedLikeAWorkFile",
     [](Setting& s) {
       fs::rename(s.folder / "users.dat", s.folder / "ul.dat");
       Configure(s, "ul.dat", "ansi.txt", "plain.txt");
       return "";
     },
     5,
     Report(5, "0003:0102"),
     "cannot create the work file \"ul.dat\": it is the user file \"ul.dat\"; zelto never writes it",
     {"ul.dat"}},
    // Standard output.
    {"PlainBulletinToClosedStandardOutput",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "");
       s.launch.output = Output::kClosed;
       return "";
     },
     103, "", "cannot create the plain bulletin (standard output): standard output was closed when zelto started",
     kAllWorkFiles},
    {"PlainBulletinToAPipeNobodyReads",
     // A broken pipe is the operating system's own number, EPIPE 32; the
     // report itself cannot reach anyone.
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "");
       s.launch.output = Output::kClosedPipe;
       return "";
     },
     32, "", "cannot write the plain bulletin (standard output): Broken pipe", kAllWorkFiles},
    // Standard error that cannot take the words changes nothing else.
    {"WordsToClosedStandardError",
     [](Setting& s) {
       fs::remove(s.folder / "users.dat");
       s.launch.error = Output::kClosed;
       return "";
     },
     2, Report(2, "0002:0101"), "", kNone},
    {"WordsToAPipeNobodyReads",
     [](Setting& s) {
       fs::remove(s.folder / "users.dat");
       s.launch.error = Output::kClosedPipe;
       return "";
     },
     2, Report(2, "0002:0101"), "", kNone},
    // A folder its user may enter and write in but not list, as a drop box:
    // locked through zelto.cfg like any other, and run.
    {"FolderNotListable",
     [](Setting& s) {
       OpenToAnyone(s);
       Mode(s.folder / "zelto.cfg", 0644);
       Mode(s.folder, 0333);
       return "";
     },
     0, "", "", kNone},
    // A shared folder (sticky, as /tmp is) where another user's run left
    // "top15q.dat": the run may not take that name away, and stops where it
    // would make the file anew, with the files before it kept.
    {"TopFileOfAnotherUserInASharedFolder",
     [](Setting& s) {
       if (::geteuid() != 0) return "it needs a file of another user's, which only root can make";
       OpenToAnyone(s);
       Mode(s.folder, 01777);
       WriteFile(s.folder / "top15q.dat", "");
       Mode(s.folder / "top15q.dat", 0666);
       return "";
     },
     5, Report(5, "000B:0202"), "cannot create the work file \"top15q.dat\": Operation not permitted", kAllWorkFiles},
    // The clean-up, through the failure seam: a work file gone before its
    // deletion.
    {"FirstWorkFileMissingAtCleanUp",
     [](Setting& s) {
       s.launch.program = ZELTO_FAULTY;
       s.launch.environment.push_back(CleanUpDeletionFails(1));
       return "";
     },
     2, Report(2, "000F:0107"), "cannot delete the work file \"ul.dat\": No such file or directory", kAllWorkFiles},
    // The user file is closed at the start of each extraction, to be read
    // again from its first record, and once after the last.
    {"UserFileCloseInTheUploadExtraction",
     [](Setting& s) {
       s.launch.program = ZELTO_FAULTY;
       s.launch.environment.push_back("ZELTO_FAULT_CALL=1:EIO:close:users.dat");
       return "";
     },
     162,
     Report(162, "0003:0206"),
     "cannot close the user file \"users.dat\": Input/output error",
     {"ul.dat"}},
    {"UserFileCloseAfterTheLastExtraction",
     [](Setting& s) {
       s.launch.program = ZELTO_FAULTY;
       s.launch.environment.push_back("ZELTO_FAULT_CALL=4:EIO:close:users.dat");
       return "";
     },
     162,
     Report(162, "0006:0106"),
     "cannot close the user file \"users.dat\": Input/output error",
     {"ul.dat", "call.dat", "post.dat"}},
    {"ThirdWorkFileMissingAtCleanUp",
     [](Setting& s) {
       s.launch.program = ZELTO_FAULTY;
       s.launch.environment.push_back(CleanUpDeletionFails(3));
       return "";
     },
     2,
     Report(2, "000F:0307"),
     "cannot delete the work file \"post.dat\": No such file or directory",
     {"post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"}},
};

class FailureTable : public ::testing::TestWithParam<Row> {};

TEST_P(FailureTable, StopsWithItsReportAndWords) {
  const Row& row = GetParam();
  Scratch scratch("table");
  WriteFile(scratch / "users.dat", SmallUsers());
  WriteFile(scratch / "zelto.cfg", Config("users.dat", "ansi.txt", "plain.txt"));
  Launch launch(ZELTO_BIN, scratch.path());
  Disk disk;
  Setting setting{scratch.path(), launch, disk};
  std::string why = row.setup(setting);
  if (HasFatalFailure()) return;
  if (!why.empty()) GTEST_SKIP() << "row " << row.name << " cannot run here: " << why;

  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(row.status)) << ending.Describe();
  EXPECT_FALSE(ending.signalled) << "a closed output must not kill the run";
  EXPECT_EQ(ending.out, row.report);
  EXPECT_EQ(ending.err, Explanation(row.words, launch.directory));
  // A folder its owner may not list (root lists any) is listed with the
  // owner's read permission given back.
  fs::permissions(launch.directory, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::add);
  std::set<std::string> left;
  for (const std::string& name : Listing(launch.directory))
    if (kAllWorkFiles.count(name)) left.insert(name);
  EXPECT_EQ(left, row.left);
}

// What --check cannot foresee, since it arises only while the run works:
// a handle that runs out among the files the run holds open, a disk that
// fills, a pipe nobody reads, a file the run itself takes away, what
// standard input holds (which --check never reads), whether a FIFO has a
// reader (known only by opening it, which the reader would see), and a
// failure the seam makes.
const std::set<std::string> kArisesWhileRunning = {
    "PlainBulletinAFifoWithNoReader",
    "NoHandleForTheFirstWorkFile",
    "WorkFilesOnAFullDisk",
    "PlainBulletinOnAFullDevice",
    "AnsiBulletinOnAFullDevice",
    "PlainBulletinToAPipeNobodyReads",
    "WordsToAPipeNobodyReads",
    "UserFileFromEmptyStandardInput",
    "ConfigSavedAsUtf16BeWithoutMark",
    "FirstWorkFileMissingAtCleanUp",
    "ThirdWorkFileMissingAtCleanUp",
    "UserFileCloseInTheUploadExtraction",
    "UserFileCloseAfterTheLastExtraction",
};

// Every entry under `folder` as the system describes it: its kind, owner,
// mode, size, modification and change times, and a file's bytes.
using Snapshot = std::map<std::string, std::string>;
void TakeSnapshot(const fs::path& folder, Snapshot& snapshot) {
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0) return;
  std::ostringstream facts;
  facts << entry.st_mode << ' ' << entry.st_uid << ' ' << entry.st_size << ' ' << entry.st_nlink << ' '
        << entry.st_mtim.tv_sec << '.' << entry.st_mtim.tv_nsec << ' ' << entry.st_ctim.tv_sec << '.'
        << entry.st_ctim.tv_nsec;
  if (S_ISREG(entry.st_mode) && ::access(folder.c_str(), R_OK) == 0) facts << ' ' << ReadFile(folder);
  snapshot[folder.string()] = facts.str();
  if (!S_ISDIR(entry.st_mode)) return;
  std::error_code error;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error))
    TakeSnapshot(it->path(), snapshot);
}

// The first line of standard output: the failure report, or nothing.
std::string ReportOf(const Ending& ending) { return ending.out.substr(0, ending.out.find('\n') + 1); }

// --check on the same board first: it changes nothing at all, and it gives
// the status and the report of the run that follows it, and its words.
TEST_P(FailureTable, CheckForeseesTheRun) {
  const Row& row = GetParam();
  if (kArisesWhileRunning.count(row.name)) GTEST_SKIP() << row.name << " arises only while a run works";
  Scratch scratch("table-check");
  WriteFile(scratch / "users.dat", SmallUsers());
  WriteFile(scratch / "zelto.cfg", Config("users.dat", "ansi.txt", "plain.txt"));
  Launch launch(ZELTO_BIN, scratch.path());
  Disk disk;
  Setting setting{scratch.path(), launch, disk};
  std::string why = row.setup(setting);
  if (HasFatalFailure()) return;
  if (!why.empty()) GTEST_SKIP() << "row " << row.name << " cannot run here: " << why;

  Launch check = launch;
  check.arguments = {"--check"};
  Snapshot before;
  TakeSnapshot(scratch.path(), before);
  const Ending foreseen = Spawn(check);
  Snapshot after;
  TakeSnapshot(scratch.path(), after);
  EXPECT_EQ(before, after) << "--check changed the board";

  const Ending ending = Spawn(launch);
  EXPECT_EQ(foreseen.status, ending.status) << foreseen.Describe() << "\n" << ending.Describe();
  EXPECT_EQ(ReportOf(foreseen), ReportOf(ending));
  if (ending.status == 0) {
    EXPECT_NE(foreseen.err.find("zelto: --check: tonight's run would complete"), std::string::npos) << foreseen.err;
  } else if (launch.error == Output::kPipe) {
    EXPECT_EQ(foreseen.err, ending.err + "zelto: --check: tonight's run would stop so, with exit status " +
                                std::to_string(ending.status) + "; --check wrote nothing\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zelto::testing
