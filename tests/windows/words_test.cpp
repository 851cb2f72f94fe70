// The words of a failure as only Windows gives them: a path of zelto.cfg
// read as code page 437 and shown in UTF-8, a backslash that separates
// folders and is not escaped, a drive that is not there, the read-only
// attribute and another program holding a bulletin, and the system's own
// sentence without its full stop.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "platform/findings.hpp"
#include "platform/system.hpp"
#include "support/configured_line.hpp"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using platform::Op;

// A folder of its own, the current folder for as long as it lives.
class Inside {
 public:
  Inside() {
    path_ = fs::temp_directory_path() / ("zelto-words-" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    before_ = fs::current_path();
    fs::current_path(path_);
  }
  ~Inside() {
    std::error_code ignored;
    fs::current_path(before_, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path_, ignored);
  }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  fs::path path_;
  fs::path before_;
};

void Make(const wchar_t* name) {
  std::FILE* file = ::_wfopen(name, L"wb");
  ASSERT_NE(file, nullptr);
  std::fputs("yesterday\r\n", file);
  ASSERT_EQ(std::fclose(file), 0);
}

// A drive letter this computer does not have.
char AbsentDrive() {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Y'; letter > 'D'; --letter)
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  return 0;
}

std::string Replaced(std::string text, std::string_view mark, std::string_view by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
  return text;
}

enum class Made : unsigned char { kNothing, kFolderMork, kReadOnlyBulletin, kBulletin };

struct Case {
  const char* name;
  std::string_view line;  // the line of zelto.cfg that names the file
  Stage stage;
  platform::Outcome failure;
  Made made;
  // After "zelto: "; {system} is Windows' sentence for the failure's code,
  // {drive} a drive letter that is not there.
  const char* words;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    // 0x94 is "ö" in code page 437: the folder is "Mörk", in the words as on the disk.
    {"FolderInCodePage437Missing",
     "M\x94rk\\users.dat",
     Stage::kCensus,
     {3, Op::kOpen, platform::Cause::kSystem, 3},
     Made::kNothing,
     "cannot open the user file \"M\xC3\xB6rk\\users.dat\": the folder \"M\xC3\xB6rk\" does not exist"},
    {"FolderInCodePage437There",
     "M\x94rk\\users.dat",
     Stage::kCensus,
     {3, Op::kOpen, platform::Cause::kSystem, 3},
     Made::kFolderMork,
     "cannot open the user file \"M\xC3\xB6rk\\users.dat\": {system}"},
    // The same name typed in UTF-8 is three other glyphs, and another name.
    {"FolderTypedInUtf8",
     "M\xC3\xB6rk\\users.dat",
     Stage::kCensus,
     {3, Op::kOpen, platform::Cause::kSystem, 3},
     Made::kFolderMork,
     "cannot open the user file \"M\xE2\x94\x9C\xE2\x95\xA2rk\\users.dat\": the folder \"M\xE2\x94\x9C\xE2\x95\xA2rk\" "
     "does not exist\n"
     "zelto: line 1 of zelto.cfg is UTF-8 text, but zelto reads code page 437;\n"
     "zelto: save it in code page 437 (OEM-US) to name \"M\xC3\xB6rk\\users.dat\""},
    {"DriveThatIsNotThere",
     "{drive}:\\bbs\\users.dat",
     Stage::kCensus,
     {3, Op::kOpen, platform::Cause::kSystem, 3},
     Made::kNothing,
     "cannot open the user file \"{drive}:\\bbs\\users.dat\": the drive {drive}: does not exist\n"
     "zelto: a mapped network drive is there only for the logon that mapped it;\n"
     "zelto: for a scheduled task, name the share itself: \\\\server\\share\\..."},
    {"DiskFull",
     "C:\\bbs\\top15.txt",
     Stage::kPlainBulletin,
     {101, Op::kWrite, platform::Cause::kSystem, 112},
     Made::kNothing,
     "cannot write the plain bulletin \"C:\\bbs\\top15.txt\": {system}"},
    {"DriveNotReady",
     "top15.txt",
     Stage::kPlainBulletin,
     {152, Op::kWrite, platform::Cause::kSystem, 21},
     Made::kNothing,
     "cannot write the plain bulletin \"top15.txt\": {system}"},
    {"ReadOnlyBulletin",
     "top15.txt",
     Stage::kPlainBulletin,
     {5, Op::kCreate, platform::Cause::kSystem, 5},
     Made::kReadOnlyBulletin,
     "cannot create the plain bulletin \"top15.txt\": {system}\n"
     "zelto: the bulletin has the read-only attribute; attrib -r takes it off"},
    {"BulletinHeldOpen",
     "top15.txt",
     Stage::kPlainBulletin,
     {5, Op::kCreate, platform::Cause::kSystem, 32},
     Made::kBulletin,
     "cannot create the plain bulletin \"top15.txt\": {system}\n"
     "zelto: another program holds the bulletin open, letting no other write it"},
};

class WindowsWords : public ::testing::TestWithParam<Case> {};

TEST_P(WindowsWords, SayWhatFailedAndWhy) {
  const Case& c = GetParam();
  const char drive = AbsentDrive();
  ASSERT_NE(drive, 0) << "every drive letter is in use";
  Inside inside;
  switch (c.made) {
    case Made::kNothing: break;
    case Made::kFolderMork: ASSERT_TRUE(::CreateDirectoryW(L"M\u00F6rk", nullptr)); break;
    case Made::kReadOnlyBulletin:
      Make(L"top15.txt");
      ASSERT_TRUE(::SetFileAttributesW(L"top15.txt", FILE_ATTRIBUTE_READONLY));
      break;
    case Made::kBulletin: Make(L"top15.txt"); break;
  }
  const std::string line = Replaced(std::string(c.line), "{drive}", std::string(1, drive));
  const bool bulletin = c.stage == Stage::kPlainBulletin;
  gConfiguredLines[0] = Line(bulletin ? "users.dat" : line);
  gConfiguredLines[1] = Line("top15.ans");
  gConfiguredLines[2] = Line(bulletin ? line : "top15.txt");
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);

  std::string expected = "zelto: " + Replaced(c.words, "{drive}", std::string(1, drive)) + "\n";
  expected = Replaced(expected, "{system}", platform::SystemDescription(c.failure.error));
  // As standard error shows them: the console's code page when it is a console.
  char shown[kExplanationCapacity];
  ASSERT_LT(expected.size(), sizeof shown);
  expected.copy(shown, expected.size());
  expected.assign(shown, platform::findings::ForStandardError(shown, expected.size(), sizeof shown));

  char buffer[kExplanationCapacity];
  EXPECT_EQ(ExplainFailure(c.failure, c.stage, 1, buffer), expected);
}

INSTANTIATE_TEST_SUITE_P(Causes, WindowsWords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// Windows' sentence for a code, as the words go on after it: without its
// full stop and line end, in UTF-8; and words of zelto's own for a code
// Windows has none for.
TEST(SystemWords, SentenceWithoutItsEnd) {
  for (int code : {2, 3, 5, 19, 21, 31, 32, 112, 1117}) {
    const std::string words = platform::SystemDescription(code);
    ASSERT_FALSE(words.empty()) << code;
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << code << ": " << words;
    EXPECT_NE(words.back(), '.') << code << ": " << words;
    EXPECT_NE(words.back(), ' ') << code << ": " << words;
  }
  EXPECT_STREQ(platform::SystemDescription(0x2FFFFFF0), "an error that Windows has no words for");
}

// A log the task redirects standard error to is UTF-8 with CR LF line ends,
// each line ended once; the console ends lines at a line feed itself. The
// tests' standard error is a file or a pipe, or a console when run by hand.
TEST(StandardError, ALogEndsEachLineCrLf) {
  const std::string_view lines = "zelto: one\nzelto: two\r\n\nzelto: M\xc3\xb6rk\n";
  char text[kExplanationCapacity];
  lines.copy(text, lines.size());
  const std::string shown(text, platform::findings::ForStandardError(text, lines.size(), sizeof text));
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) GTEST_SKIP() << "standard error is a console";
  EXPECT_EQ(shown, "zelto: one\r\nzelto: two\r\n\r\nzelto: M\xc3\xb6rk\r\n");
  // No room for the CRs: the text as it was, never cut.
  lines.copy(text, lines.size());
  EXPECT_EQ(platform::findings::ForStandardError(text, lines.size(), lines.size() + 2), lines.size());
  EXPECT_EQ(std::string_view(text, lines.size()), lines);
}

}  // namespace
}  // namespace zelto::testing
