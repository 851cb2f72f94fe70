// The configuration reader on every way a "zelto.cfg" can end its lines.
// The file is often written by hand on whatever editor the sysop has, so the
// reader must take CR LF, CR alone, a stray LF, a ^Z and junk alike.
#include <gtest/gtest.h>

#include <string>

#include "common/configuration.hpp"
#include "support/scratch.hpp"

namespace {

using zelto::testing::CwdGuard;
using zelto::testing::Scratch;
using zelto::testing::WriteFile;
using namespace std::string_literals;

struct LineCase {
  const char* label;
  std::string file;
  std::string lines[3];
  std::string paths[3];
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::string LongLine() {
  std::string line;
  for (std::size_t i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
  return line;
}

std::string Binary() {
  std::string junk;
  // Every byte but CR and ^Z: they would end the line.
  for (int i = 0; i < 256; ++i)
    if (i != 0x0D && i != 0x1A) junk += static_cast<char>(i);
  return junk;  // 254 bytes, a NUL first
}

const LineCase kCases[] = {
    {"CrLf",
     "users.dat\r\nansi.ans\r\nplain.txt\r\nfourth\r\n",
     {"users.dat", "ansi.ans", "plain.txt"},
     {"users.dat", "ansi.ans", "plain.txt"}},
    {"CrOnly",
     "users.dat\ransi.ans\rplain.txt\r",
     {"users.dat", "ansi.ans", "plain.txt"},
     {"users.dat", "ansi.ans", "plain.txt"}},
    // An LF without a CR before it is a character: the whole file is line 1.
    {"LfOnly",
     "users.dat\nansi.ans\nplain.txt\n",
     {"users.dat\nansi.ans\nplain.txt\n", "", ""},
     {"users.dat\nansi.ans\nplain.txt\n", "", ""}},
    {"CrCrLf", "a\r\r\nb", {"a", "", "b"}, {"a", "", "b"}},
    // Only the one LF right after a CR belongs to the line end; the next
    // starts the next line.
    {"CrLfLf",
     "users.dat\r\n\nansi.ans\r\nplain.txt\r\n",
     {"users.dat", "\nansi.ans", "plain.txt"},
     {"users.dat", "\nansi.ans", "plain.txt"}},
    {"TwoLines", "users.dat\r\nansi.ans\r\n", {"users.dat", "ansi.ans", ""}, {"users.dat", "ansi.ans", ""}},
    {"CtrlZMidLine1",
     "user\x1A"
     "s.dat\r\nansi.ans\r\nplain.txt\r\n",
     {"user", "", ""},
     {"user", "", ""}},
    {"CtrlZAfterLastLineEnd",
     "users.dat\r\nansi.ans\r\nplain.txt\r\n\x1A"
     "junk",
     {"users.dat", "ansi.ans", "plain.txt"},
     {"users.dat", "ansi.ans", "plain.txt"}},
    {"Line300",
     LongLine() + "\r\nansi.ans\r\nplain.txt\r\n",
     {LongLine().substr(0, 255), "ansi.ans", "plain.txt"},
     {LongLine().substr(0, 79), "ansi.ans", "plain.txt"}},
    {"NulCutsPath",
     "users\0.dat\r\nansi.ans\r\nplain.txt\r\n"s,
     {"users\0.dat"s, "ansi.ans", "plain.txt"},
     {"users", "ansi.ans", "plain.txt"}},
    {"TrailingSpacesKept",
     "  users.dat  \r\nansi.ans \r\n plain.txt\r\n",
     {"  users.dat  ", "ansi.ans ", " plain.txt"},
     {"  users.dat  ", "ansi.ans ", " plain.txt"}},
    {"EmptyFile", "", {"", "", ""}, {"", "", ""}},
    {"BinaryJunk",
     Binary() + "\r\xFF\xFE\r\n" + Repeat('\x80', 300),
     {Binary(), "\xFF\xFE", Repeat('\x80', 255)},
     {"", "\xFF\xFE", Repeat('\x80', 79)}},
    {"NoLineEnd", "users.dat", {"users.dat", "", ""}, {"users.dat", "", ""}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class ConfigLineEnds : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConfigLineEnds, LinesAndPaths) {
  const LineCase& c = GetParam();
  Scratch dir;
  WriteFile(dir / "zelto.cfg", c.file);
  {
    CwdGuard inside(dir.path());
    zelto::ConfigurationStage();
  }
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(std::string(zelto::gConfiguredLines[i].view()), c.lines[i]);
    zelto::PathBinding binding = zelto::BindPath(zelto::gConfiguredLines[i]);
    EXPECT_EQ(std::string(binding.c_str()), c.paths[i]);
    EXPECT_EQ(binding.standardStream(), c.paths[i].empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigLineEnds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LineCase>& p) { return p.param.label; });

}  // namespace
