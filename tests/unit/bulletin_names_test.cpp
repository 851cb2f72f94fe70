// Names in the bulletins: fitted to 29 columns, and shown safely. A name is
// whatever a caller typed when signing up on the BBS, and the bulletins are
// shown to every caller: a control byte in a name must never reach another
// caller's terminal, while the code page 437 glyphs from 0x80 up stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin_checks.hpp"

namespace {

using namespace zelto::testing;

struct NameCase {
  const char* label;
  std::string table;  // the name as the fixture table writes it
  std::string shown;  // the 29 columns the bulletins show
};

std::string Padded(const std::string& text) { return text + std::string(29 - text.size(), ' '); }

const NameCase kNames[] = {
    {"ThirtySix", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"},
    {"Sixty", std::string(30, 'x') + std::string(30, 'y'), std::string(29, 'x')},
    {"TwentyNine", "Twenty-Nine Characters Long!!", "Twenty-Nine Characters Long!!"},
    {"TwentyEight", "Twenty-Eight Characters Long", "Twenty-Eight Characters Long "},
    {"Empty", "", std::string(29, ' ')},
    {"TrailingSpaces", "Lone Rider   ", Padded("Lone Rider")},
    {"TrailingSpacesPastTheCut", "Twenty-Seven Characters Lon     ", "Twenty-Seven Characters Lon  "},
    {"ControlBytes", "A\\x1B[2JB\\x0DC\\x0AD\\x07E\\x00F\\x7FG\\x09H\\x1AI\\x01J", Padded("A [2JB C D E F G H I J")},
    {"EscapeSequenceOnly", "\\x1B[31m\\x1B[5mBlink", Padded(" [31m [5mBlink")},
    {"HighBytes", "\\x80\\x9F\\xA0\\xB3\\xBA\\xC9\\xDB\\xE1\\xFE\\xFF",
     Padded("\x80\x9F\xA0\xB3\xBA\xC9\xDB\xE1\xFE\xFF")},
};

// One run for all the names: user i leads user i + 1 in every category, so
// the bulletins list them in table order.
class BulletinNames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new Scratch;
    std::string table;
    int value = 1000;
    for (const NameCase& c : kNames) {
      const std::string v = std::to_string(value--);
      table += c.table + "\t" + v + "\t" + v + "\t" + v + "\n";
    }
    WriteFile(*dir_ / "users.dat", UserFile(table));
    WriteConfig(dir_->path(), "users.dat", "ansi.ans", "plain.txt");
    status_ = RunZelto(dir_->path()).status;
    if (status_ == 0) {
      plain_ = new std::string(ReadFile(*dir_ / "plain.txt"));
      ansi_ = new std::string(ReadFile(*dir_ / "ansi.ans"));
    }
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete ansi_;
    delete dir_;
  }

  static inline Scratch* dir_ = nullptr;
  static inline int status_ = -1;
  static inline std::string* plain_ = nullptr;
  static inline std::string* ansi_ = nullptr;
};

TEST_F(BulletinNames, EachNameShownIn29ColumnsOfBothBulletins) {
  ASSERT_EQ(status_, 0);
  std::vector<std::string> plain = SplitLines(*plain_);
  std::vector<std::string> ansi = SplitLines(*ansi_);
  ASSERT_EQ(plain.size(), 23u);
  ASSERT_EQ(ansi.size(), 22u);
  std::size_t row = 0;
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(c.shown.size(), 29u);
    const std::string& plainRow = plain[5 + row];
    const std::string& ansiRow = ansi[4 + row];
    ++row;
    EXPECT_EQ(plainRow.size(), 79u);
    EXPECT_EQ(plainRow.substr(10, 29), c.shown);
    EXPECT_EQ(plainRow.substr(39, 2), " \xB3");
    // In the ANSI row the name follows the green of piece 3.
    const std::string lead = "\xBA  \x1b[33m" + plainRow.substr(3, 2) + "  \x1b[37m\xB3  \x1b[32m";
    EXPECT_EQ(ansiRow.substr(0, lead.size()), lead);
    EXPECT_EQ(ansiRow.substr(lead.size(), 29), c.shown);
    EXPECT_EQ(ansiRow.substr(lead.size() + 29, 7), " \x1b[37m\xB3");
    EXPECT_EQ(ansiRow.size(), 149u);
  }
}

TEST_F(BulletinNames, NoControlByteButTheTablesOwn) {
  ASSERT_EQ(status_, 0);
  CheckPlainBulletin(*plain_);
  CheckAnsiBulletin(*ansi_, *plain_);
  for (char c : *plain_) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F) << "byte " << int{byte};
  }
  std::size_t escapes = 0;
  for (char c : *ansi_) escapes += c == '\x1b' ? 1u : 0u;
  EXPECT_EQ(escapes, 10u + 1u + 18u + 15u * 14u + 5u + 1u) << "the bulletin's own escape sequences only";
}

}  // namespace
