// A path of zelto.cfg as Windows names the file: its code page 437 bytes as
// the UTF-16 of the glyphs the PC shows for them, and the folder, drive and
// name within it as Windows reads them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/findings.hpp"
#include "platform/system.hpp"

namespace zelto::testing {
namespace {

namespace system = platform::system;

std::wstring Converted(const std::string& configured) {
  system::Path path;
  if (!system::ToPath(configured.c_str(), path)) return L"(not converted)";
  return path.text;
}

struct Glyph {
  unsigned char byte;
  char16_t unit;  // what Windows names the file with
};

// The letters a sysop's folder names have, and a few glyphs of each part
// of the upper half: none of them the Latin-1 character of the same byte.
const Glyph kGlyphs[] = {
    {0x80, u'\u00C7'}, {0x81, u'\u00FC'}, {0x82, u'\u00E9'}, {0x84, u'\u00E4'}, {0x86, u'\u00E5'}, {0x8E, u'\u00C4'},
    {0x94, u'\u00F6'}, {0x99, u'\u00D6'}, {0x9A, u'\u00DC'}, {0x9B, u'\u00A2'}, {0x9C, u'\u00A3'}, {0x9E, u'\u20A7'},
    {0xA4, u'\u00F1'}, {0xA5, u'\u00D1'}, {0xB0, u'\u2591'}, {0xC3, u'\u251C'}, {0xB6, u'\u2562'}, {0xDB, u'\u2588'},
    {0xE1, u'\u00DF'}, {0xE4, u'\u03A3'}, {0xE6, u'\u00B5'}, {0xFB, u'\u221A'}, {0xFE, u'\u25A0'}, {0xFF, u'\u00A0'},
};

TEST(ConfiguredPaths, BytesAbove127AreTheGlyphsOfCodePage437) {
  for (const Glyph& glyph : kGlyphs) {
    const std::string configured = {'M', static_cast<char>(glyph.byte), 'r', 'k', '\\', 'u'};
    const std::wstring expected = {L'M', static_cast<wchar_t>(glyph.unit), L'r', L'k', L'\\', L'u'};
    EXPECT_EQ(Converted(configured), expected) << "byte 0x" << std::hex << int{glyph.byte};
  }
}

// Every byte of the upper half as Windows' own table of code page 437 has it.
TEST(ConfiguredPaths, UpperHalfAsWindowsReadsCodePage437) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char one = static_cast<char>(byte);
    wchar_t windows = 0;
    ASSERT_EQ(::MultiByteToWideChar(437, 0, &one, 1, &windows, 1), 1) << "this system has no code page 437";
    EXPECT_EQ(Converted(std::string(1, one)), std::wstring(1, windows)) << "byte 0x" << std::hex << byte;
  }
}

// What a path is made of, the separators and the drive, stays as written.
TEST(ConfiguredPaths, AsciiStaysAsItIs) {
  std::string ascii;
  for (int c = 0x20; c < 0x7F; ++c) ascii += static_cast<char>(c);
  std::wstring wide(ascii.begin(), ascii.end());
  EXPECT_EQ(Converted(ascii), wide);
  EXPECT_EQ(Converted("C:\\BBS/top15.txt"), L"C:\\BBS/top15.txt");
}

TEST(ConfiguredPaths, LongestThatFits) {
  const std::string longest(system::kPathMax - 1, 'p');
  EXPECT_EQ(Converted(longest), std::wstring(system::kPathMax - 1, L'p'));
  EXPECT_EQ(Converted(longest + "p"), L"(not converted)");
}

struct Folder {
  const wchar_t* path;
  std::size_t length;  // of the folder part, its last separator included
  bool drive;          // whether that part ends in a drive
};

const Folder kFolders[] = {
    {L"users.dat", 0, false},
    {L"C:users.dat", 2, true},
    {L"C:\\users.dat", 3, false},
    {L"C:\\BBS\\users.dat", 7, false},
    {L"BBS/users.dat", 4, false},
    {L"BBS\\data/users.dat", 9, false},
    {L"\\\\server\\share\\users.dat", 15, false},
    {L"BBS\\", 4, false},
};

TEST(ConfiguredPaths, FolderPartEndsAtASeparatorOrADrive) {
  for (const Folder& f : kFolders) {
    EXPECT_EQ(system::FolderLength(f.path), f.length) << f.path;
    EXPECT_EQ(system::EndsDrive(f.path, f.length), f.drive);
  }
  EXPECT_TRUE(system::IsSeparator(L'\\'));
  EXPECT_TRUE(system::IsSeparator(L'/'));
  EXPECT_FALSE(system::IsSeparator(L':'));
}

struct Kept {
  std::string_view path;
  std::size_t length;  // what Windows keeps of it
};

// Windows makes a name without the spaces and dots at its end.
const Kept kKept[] = {
    {"top15.txt", 9},   {"top15.txt ", 9}, {"top15.txt. .", 9}, {"C:\\BBS\\top15.txt  ", 16},
    {" top15.txt", 10}, {"BBS\\ ", 5},     {"C: ", 3},          {"...", 3},
};

TEST(ConfiguredPaths, NameKeptWithoutItsTrailingSpacesAndDots) {
  for (const Kept& k : kKept) EXPECT_EQ(platform::findings::NameLengthOnDisk(k.path), k.length) << '"' << k.path << '"';
}

// A drive letter that this computer does not have, and two that it has.
TEST(ConfiguredPaths, MissingDrive) {
  const DWORD drives = ::GetLogicalDrives();
  char absent = 0;
  for (char letter = 'Y'; letter > 'D' && absent == 0; --letter)
    if ((drives & (1u << (letter - 'A'))) == 0) absent = letter;
  ASSERT_NE(absent, 0) << "every drive letter is in use";
  const std::string missing = std::string(1, absent) + ":\\bbs\\users.dat";
  EXPECT_EQ(platform::findings::MissingDrive(missing.c_str()), 2u) << missing;
  const std::string lower = std::string(1, static_cast<char>(absent - 'A' + 'a')) + ":users.dat";
  EXPECT_EQ(platform::findings::MissingDrive(lower.c_str()), 2u) << lower;
  EXPECT_EQ(platform::findings::MissingDrive("C:\\users.dat"), 0u);
  EXPECT_EQ(platform::findings::MissingDrive("users.dat"), 0u);
  EXPECT_EQ(platform::findings::MissingDrive("1:\\users.dat"), 0u);
}

}  // namespace
}  // namespace zelto::testing
