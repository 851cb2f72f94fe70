// The words of a failure for the causes that no whole run in the failure
// table reaches: a bulletin or work file that is the user file or
// zelto.cfg, a bulletin path naming a work file, a disk that took part of a
// write, and a path with bytes that must not break the line; and the lines
// that say what to do, for a zelto.cfg saved in another encoding or under
// another name, and none of the lines that only a system reading paths in
// code page 437, or one with drives, gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "support/configured_line.hpp"
#include "support/fixtures.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

using platform::Op;
using namespace std::string_view_literals;

struct Case {
  const char* name;
  std::string_view lines[3];  // zelto.cfg: the user file, the ANSI bulletin, the plain bulletin
  platform::Outcome failure;
  Stage stage;
  int file;
  const char* words;       // after "zelto: "; {folder} stands for the folder of the case
  const char* configName;  // the name the folder's zelto.cfg has, nullptr for none
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"PlainBulletinIsTheUserFile",
     {"users.dat", "top15.ans", "./users.dat"},
     {platform::kAccessDenied, Op::kCreate, platform::Cause::kLeftAlone},
     Stage::kPlainBulletin,
     1,
     "cannot create the plain bulletin \"./users.dat\": it is the user file \"users.dat\"; zelto never writes it",
     "zelto.cfg"},
    {"AnsiBulletinIsTheConfiguration",
     {"users.dat", "zelto.cfg", "top15.txt"},
     {platform::kAccessDenied, Op::kCreate, platform::Cause::kLeftAlone},
     Stage::kAnsiBulletin,
     1,
     "cannot create the ANSI bulletin \"zelto.cfg\": it is zelto.cfg; zelto never writes it",
     "zelto.cfg"},
    {"UserFileNamedAsAWorkFile",
     {"ul.dat", "top15.ans", "top15.txt"},
     {platform::kAccessDenied, Op::kCreate, platform::Cause::kLeftAlone},
     Stage::kUploadExtraction,
     1,
     "cannot create the work file \"ul.dat\": it is the user file \"ul.dat\"; zelto never writes it",
     "zelto.cfg"},
    {"UserFileDeletedAsAWorkFile",
     {"top15q.dat", "top15.ans", "top15.txt"},
     {platform::kAccessDenied, Op::kDelete, platform::Cause::kLeftAlone},
     Stage::kCleanUp,
     8,
     "cannot delete the work file \"top15q.dat\": it is the user file \"top15q.dat\"; zelto never deletes it",
     "zelto.cfg"},
    {"PlainBulletinNamesAWorkFile",
     {"users.dat", "top15.ans", "ul.dat"},
     {platform::kAccessDenied, Op::kCreate, platform::Cause::kWorkFileName},
     Stage::kPlainBulletin,
     1,
     "cannot create the plain bulletin \"ul.dat\": it names a work file of zelto's, which the run deletes at its end",
     "zelto.cfg"},
    {"TotalsOnAFullDisk",
     {"users.dat", "top15.ans", "top15.txt"},
     {platform::kShortWrite, Op::kWrite, platform::Cause::kTookPart},
     Stage::kTotals,
     1,
     "cannot write the work file \"totalq.dat\": the disk took only part of a write; it is full",
     "zelto.cfg"},
    {"PathOfQuotesAndControlBytes",
     {"a\"b\\c\x1b\t", "top15.ans", "top15.txt"},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"a\\\"b\\\\c\\x1B\\t\": No such file or directory\n"
     "zelto: on this system \\ is part of a name, not a separator of folders; write the path with /",
     "zelto.cfg"},
    // zelto.cfg as Notepad saves it in other encodings.
    {"ConfigSavedAsUtf8WithBom",
     {"\xEF\xBB\xBFusers.dat", "top15.ans", "top15.txt"},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"\xEF\xBB\xBFusers.dat\": No such file or directory\n"
     "zelto: zelto.cfg was saved as UTF-8 with BOM, whose bytes begin line 1;\n"
     "zelto: save it as plain text (ANSI, or code page 437) with CR LF line ends",
     "zelto.cfg"},
    {"ConfigSavedAsUtf16Le",
     {"\xFF\xFEu\0s\0e\0r\0s\0.\0d\0a\0t\0"sv, "\0\n\0t\0o\0p\0"sv, "\0\n\0t\0o\0p\0"sv},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"\xFF\xFEu\": No such file or directory\n"
     "zelto: zelto.cfg was saved as UTF-16 LE, whose NUL bytes cut the path short;\n"
     "zelto: save it as plain text (ANSI, or code page 437) with CR LF line ends",
     "zelto.cfg"},
    // With LF line ends, line 1 holds the whole file, LF bytes and all: the
    // encoding is the mistake, not the line ends.
    {"ConfigSavedAsUtf16LeWithLineFeeds",
     {"\xFF\xFEu\0s\0\n\0t\0o\0p\0\n\0"sv, "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"\xFF\xFEu\": No such file or directory\n"
     "zelto: zelto.cfg was saved as UTF-16 LE, whose NUL bytes cut the path short;\n"
     "zelto: save it as plain text (ANSI, or code page 437) with CR LF line ends",
     "zelto.cfg"},
    {"ConfigSavedAsUtf16Be",
     {"\xFE\xFF\0u\0s\0e\0r\0s"sv, "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"\xFE\xFF\": No such file or directory\n"
     "zelto: zelto.cfg was saved as UTF-16 BE, whose NUL bytes cut the path short;\n"
     "zelto: save it as plain text (ANSI, or code page 437) with CR LF line ends",
     "zelto.cfg"},
    // An empty line 1 of a UTF-16 zelto.cfg: the mark alone.
    {"ConfigSavedAsUtf16LeWithAnEmptyLine1",
     {"\xFF\xFE"sv, "\0\n\0t\0o\0p\0"sv, ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"\xFF\xFE\": No such file or directory\n"
     "zelto: zelto.cfg was saved as UTF-16 LE, whose NUL bytes cut the path short;\n"
     "zelto: save it as plain text (ANSI, or code page 437) with CR LF line ends",
     "zelto.cfg"},
    // A user file that is there whatever the mark: the mark is not the
    // mistake of a bulletin.
    {"BulletinOfAConfigWithBomNotFound",
     {"\xEF\xBB\xBFusers.dat", "top15.ans", "nowhere/top15.txt"},
     {platform::kPathNotFound, Op::kCreate, platform::Cause::kSystem, ENOENT},
     Stage::kPlainBulletin,
     1,
     "cannot create the plain bulletin \"nowhere/top15.txt\": the folder \"nowhere\" does not exist",
     "zelto.cfg"},
    // Where the system names files by their bytes, a path typed in UTF-8 is
    // the name typed: no line about code page 437.
    {"PathInUtf8HereIsItsName",
     {"M\xC3\xB6rk/users.dat", "top15.ans", "top15.txt"},
     {platform::kPathNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"M\xC3\xB6rk/users.dat\": the folder \"M\xC3\xB6rk\" does not exist",
     "zelto.cfg"},
    // A drive letter is part of a name where there are no drives.
    {"DriveLetterHereIsAName",
     {"Q:users.dat", "top15.ans", "top15.txt"},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kCensus,
     1,
     "cannot open the user file \"Q:users.dat\": No such file or directory",
     "zelto.cfg"},
    // zelto.cfg under another name.
    {"ConfigNamedInCapitals",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"\n"
     "zelto: \"ZELTO.CFG\" is here; rename it zelto.cfg, all in lower case",
     "ZELTO.CFG"},
    {"ConfigNamedWithACapital",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"\n"
     "zelto: \"Zelto.cfg\" is here; rename it zelto.cfg, all in lower case",
     "Zelto.cfg"},
    {"ConfigWithAHiddenTxt",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"\n"
     "zelto: \"zelto.cfg.txt\" is here (Windows hides \".txt\"); rename it zelto.cfg",
     "zelto.cfg.txt"},
    {"ConfigWithAHiddenTxtInCapitals",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"\n"
     "zelto: \"ZELTO.CFG.TXT\" is here (Windows hides \".txt\"); rename it zelto.cfg",
     "ZELTO.CFG.TXT"},
    // Names that only look alike.
    {"ConfigNamedOtherwise",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"",
     "zelto.cfg.bak"},
    {"NoConfigAtAll",
     {"", "", ""},
     {platform::kFileNotFound, Op::kOpen, platform::Cause::kSystem, ENOENT},
     Stage::kConfiguration,
     1,
     "cannot open zelto.cfg: No such file or directory; zelto reads zelto.cfg in the current folder, \"{folder}\"",
     nullptr},
};

class FailureWords : public ::testing::TestWithParam<Case> {};

TEST_P(FailureWords, SayWhatFailedAndWhy) {
  const Case& c = GetParam();
  Scratch scratch("words");
  for (const char* name : {"users.dat", "ul.dat", "top15q.dat"}) WriteFile(scratch / name, name);
  if (c.configName != nullptr) WriteFile(scratch / c.configName, "users.dat\r\n");
  CwdGuard inside(scratch.path());
  for (std::size_t i = 0; i < 3; ++i) gConfiguredLines[i] = Line(c.lines[i]);
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);
  char buffer[kExplanationCapacity];
  EXPECT_EQ(ExplainFailure(c.failure, c.stage, c.file, buffer), Explanation(c.words, scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(Causes, FailureWords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zelto::testing
