// The converter's screen against cases of every kind of byte and sequence
// that zelto-html(1) describes: what an 80-column BBS terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "html/ansi_file.hpp"
#include "html/page.hpp"
#include "html/screen.hpp"

namespace zelto::html {
namespace {

using namespace std::string_literals;

// A cell's look, as the table of cases writes it.
struct Look {
  // Rows and columns count from 0 here, while the escape sequences in the cases count from 1: the
  // cell that "\x1b[1;5H" moves to is 0, 4.
  int row;
  int column;
  // Colours run from 0 to 15. Bold adds 8, so bold black is 8 and bold white 15.
  int foreground;
  int background;
  bool blink;
};

// One input and the screen it must give. The number of rows has to match exactly, while colours
// are checked only at the cells listed in looks.
struct Case {
  const char* name;
  // A std::string rather than a char pointer, so a case can hold a NUL byte.
  std::string bytes;
  std::vector<std::string> rows;  // each padded with spaces to 80 columns
  std::vector<Look> looks = {};
};

// Gives the raw glyph bytes, so the expected rows are written in code page 437 and not in UTF-8.
std::string Row(const Screen& screen, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) text += static_cast<char>(screen.At(row, column).glyph);
  return text;
}

std::string Padded(std::string text) {
  text.resize(kColumns, ' ');
  return text;
}

// End() settles what the last bytes leave open: a lone ESC at the end becomes a glyph, while an
// unfinished "\x1b[3" is dropped.
Screen Shown(std::string_view bytes) {
  Screen screen;
  screen.Feed(bytes);
  screen.End();
  return screen;
}

// Fills a row exactly, which leaves the cursor at column 80 with the wrap still waiting.
const std::string k80(80, 'A');

// Some literals are split because a hex escape takes in every hex digit after it: "\x1b" followed
// by B would read as one number. Erased cells count as written, so a lone erase makes a row. For
// "bold reverse", green 2 and red 1 swap and bold adds 8 to the green, giving 1 on 10. For
// "38;5;1", 38 is passed over, 5 means blink and 1 means bold, so the A is 7 + 8 = 15 and blinks.
const Case kCases[] = {
    {"plain text", "AB", {"AB"}},
    {"CR LF ends a line", "AB\r\nC", {"AB", "C"}},
    {"LF alone keeps the column", "AB\nC", {"AB", "  C"}},
    {"CR alone goes back to column 1", "ABC\rX", {"XBC"}},
    {"BS steps back", "AB\bC", {"AC"}},
    {"BS stops at column 1", "\b\bA", {"A"}},
    {"HT to the next stop of eight", "A\tB\tC", {"A       B       C"}},
    {"HT stops at column 80", std::string(11, '\t') + "X", {std::string(79, ' ') + "X"}},
    {"BEL shows nothing", "A\aB", {"AB"}},
    {"NUL shows nothing", "A\0B"s, {"AB"}},
    {"the other controls are glyphs", "\x01\x02\x0B\x0C\x0E\x1A\x1C\x1F\x7F", {"\x01\x02\x0B\x0C\x0E\x1A\x1C\x1F\x7F"}},
    {"high bytes are glyphs", "\xB0\xDB\xDF\xFE\xFF", {"\xB0\xDB\xDF\xFE\xFF"}},
    {"the wrap waits for the next glyph", k80 + "B", {k80, "B"}},
    {"a line end after column 80 makes no empty row", k80 + "\r\nB", {k80, "B"}},
    {"CR after column 80 stays on the row", k80 + "\rB", {"B" + k80.substr(1)}},
    {"a line that wraps twice", std::string(170, 'C'), {std::string(80, 'C'), std::string(80, 'C'), "CCCCCCCCCC"}},
    {"cursor position", "\x1b[3;5HX", {"", "", "    X"}},
    {"cursor position f", "\x1b[2;2fX", {"", " X"}},
    {"cursor position 0 is 1", "\x1b[0;0HX", {"X"}},
    {"cursor position missing is home", "AB\x1b[HX", {"XB"}},
    {"cursor position column past 80", "\x1b[1;200HX", {std::string(79, ' ') + "X"}},
    {"cursor up stops at row 1", "\n\n\x1b[9AX", {"X"}},
    {"cursor down", "\x1b[2BX", {"", "", "X"}},
    {"cursor forward", "\x1b[5CX", {"     X"}},
    {"cursor forward 0 is 1", "\x1b[0CX", {" X"}},
    {"cursor forward stops at column 80", "\x1b[200CXY", {std::string(79, ' ') + "X", "Y"}},
    {"cursor back", "ABC\x1b[2DX", {"AXC"}},
    {"cursor back from a waiting wrap", k80 + "\x1b[DX", {k80.substr(0, 78) + "XA"}},
    {"next line", "AB\x1b[EX", {"AB", "X"}},
    {"previous line", "\r\n\r\nAB\x1b[2FX", {"X", "", "AB"}},
    {"column", "AB\x1b[10GX", {"AB       X"}},
    {"a movement ends a waiting wrap", k80 + "\x1b[1;1HX", {"X" + k80.substr(1)}},
    {"save and restore", "AB\x1b[s\r\nCD\x1b[uX", {"ABX", "CD"}},
    {"restore before any save is home", "AB\x1b[uX", {"XB"}},
    {"erase in display 2: every row", "\x1b[44mAB\r\nCD\x1b[2J", {"", ""}, {{0, 0, 7, 4, false}, {1, 79, 7, 4, false}}},
    {"erase in display 0: to the end", "ABCD\r\nEFGH\x1b[1;2H\x1b[J", {"A", ""}},
    {"erase in display 1: from the start", "ABCD\r\nEFGH\x1b[2;3H\x1b[1J", {"", "   H"}},
    {"erase in display 3 is not known", "AB\x1b[3J", {"AB"}},
    {"erase in line 0", "ABCD\x1b[1;3H\x1b[K", {"AB"}},
    {"erase in line 1", "ABCD\x1b[1;3H\x1b[1K", {"   D"}},
    {"erase in line 2", "ABCD\x1b[2K", {""}},
    {"erase in the current colours", "\x1b[1;5;33;41m\x1b[K", {""}, {{0, 0, 11, 1, true}, {0, 79, 11, 1, true}}},
    {"erase leaves the waiting wrap", k80 + "\x1b[KB", {k80.substr(0, 79) + " ", "B"}},
    {"plain", "A", {"A"}, {{0, 0, 7, 0, false}}},
    {"foreground", "\x1b[31mA\x1b[36mB", {"AB"}, {{0, 0, 1, 0, false}, {0, 1, 6, 0, false}}},
    {"background", "\x1b[42mA\x1b[47mB", {"AB"}, {{0, 0, 7, 2, false}, {0, 1, 7, 7, false}}},
    {"bold is the bright foreground", "\x1b[1;30mA\x1b[37mB", {"AB"}, {{0, 0, 8, 0, false}, {0, 1, 15, 0, false}}},
    {"bold after the colour", "\x1b[34;1mA", {"A"}, {{0, 0, 12, 0, false}}},
    {"22 ends bold", "\x1b[1;31;22mA", {"A"}, {{0, 0, 1, 0, false}}},
    {"blink", "\x1b[5mA\x1b[25mB", {"AB"}, {{0, 0, 7, 0, true}, {0, 1, 7, 0, false}}},
    {"reverse", "\x1b[7;32;41mA\x1b[27mB", {"AB"}, {{0, 0, 1, 2, false}, {0, 1, 2, 1, false}}},
    {"bold reverse brightens the background", "\x1b[1;7;32;41mA", {"A"}, {{0, 0, 1, 10, false}}},
    {"39 and 49 are the terminal's own",
     "\x1b[33;44m\x1b[39mA\x1b[49mB",
     {"AB"},
     {{0, 0, 7, 4, false}, {0, 1, 7, 0, false}}},
    {"m alone resets", "\x1b[1;5;7;31;42m\x1b[mA", {"A"}, {{0, 0, 7, 0, false}}},
    {"0 resets", "\x1b[1;31m\x1b[0;32mA", {"A"}, {{0, 0, 2, 0, false}}},
    {"an empty parameter is 0", "\x1b[1;31m\x1b[;32mA", {"A"}, {{0, 0, 2, 0, false}}},
    {"unknown attributes are passed over", "\x1b[4;31;3;9mA", {"A"}, {{0, 0, 1, 0, false}}},
    {"256 colours read as plain numbers", "\x1b[38;5;1mA", {"A"}, {{0, 0, 15, 0, true}}},
    {"the 17th parameter is dropped", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA", {"A"}, {{0, 0, 7, 0, false}}},
    {"the attributes stay over line ends",
     "\x1b[1;36mA\r\nB",
     {"A", "B"},
     {{0, 0, 14, 0, false}, {1, 0, 14, 0, false}}},
    {"unknown final dropped", "A\x1b[5ZB", {"AB"}},
    {"private marker dropped whole", "A\x1b[?25lB\x1b[=7hC\x1b[>1;2mD", {"ABCD"}, {{0, 3, 7, 0, false}}},
    {"sub-parameters dropped whole", "A\x1b[38:5:1mB", {"AB"}, {{0, 1, 7, 0, false}}},
    {"intermediate dropped whole", "A\x1b[2 qB\x1b[!pC", {"ABC"}},
    {"a lone ESC is a glyph",
     "A\x1b"
     "B",
     {"A\x1b"
      "B"}},
    {"an ESC at the end is a glyph", "A\x1b", {"A\x1b"}},
    {"ESC ESC [",
     "\x1b\x1b[1mA",
     {"\x1b"
      "A"},
     {{0, 1, 15, 0, false}}},
    {"ESC 7 is two glyphs",
     "\x1b"
     "7",
     {"\x1b"
      "7"}},
    {"a control breaks off a sequence", "\x1b[3\r\nA", {"", "A"}},
    {"a high byte breaks off a sequence", "\x1b[31\xB0", {"\xB0"}, {{0, 0, 7, 0, false}}},
    {"an ESC breaks off a sequence", "\x1b[31\x1b[32mA", {"A"}, {{0, 0, 2, 0, false}}},
    {"an unfinished sequence at the end", "AB\x1b[3", {"AB"}},
    {"a huge count is at most 9999", "\x1b[99999999CX", {std::string(79, ' ') + "X"}},
    {"an empty file", "", {}},
    {"line ends alone make no row", "\r\n\r\n\x1b[5B", {}},
    {"rows end at the last one written", "A\r\n\r\n", {"A"}},
};

// Holds no state of its own; the parameter brings all that a case needs.
class ScreenCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenCases, ShowsWhatTheTerminalShows) {
  const Case& c = GetParam();
  const Screen screen = Shown(c.bytes);
  // An ASSERT, because the loop below uses the screen's row number as an index into the expected
  // rows.
  ASSERT_EQ(screen.Rows(), static_cast<int>(c.rows.size()));
  for (int row = 0; row < screen.Rows(); ++row)
    EXPECT_EQ(Row(screen, row), Padded(c.rows[static_cast<std::size_t>(row)])) << "row " << row;
  for (const Look& look : c.looks) {
    const Cell& cell = screen.At(look.row, look.column);
    EXPECT_EQ(cell.foreground, look.foreground) << look.row << "," << look.column;
    EXPECT_EQ(cell.background, look.background) << look.row << "," << look.column;
    EXPECT_EQ(cell.blink, look.blink) << look.row << "," << look.column;
  }
}

// Test names may hold only letters, digits and underscores, so other characters become
// underscores. The index keeps names apart that end up alike: "CR LF ends a line" at index 1
// becomes CR_LF_ends_a_line_1.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c)
    name += (std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_';
  return name + "_" + std::to_string(info.index);
}

// The parts join into names like Bytes/ScreenCases.ShowsWhatTheTerminalShows/plain_text_0, which a
// test filter can pick.
INSTANTIATE_TEST_SUITE_P(Bytes, ScreenCases, ::testing::ValuesIn(kCases), CaseName);

TEST(Screen, RowsStopAtTheLimit) {
  std::string bytes;
  // One count goes no higher than 9999, so three moves are used to ask for row 29998, which has to
  // lie past the limit.
  for (int i = 0; i < 3; ++i) bytes += "\x1b[9999B";
  bytes += "X\r\nY";
  const Screen screen = Shown(bytes);
  ASSERT_EQ(screen.Rows(), kMostRows);
  // X lands on the last row. The line end after it can go no further down but still returns to
  // column 1, so Y takes the place of X and nothing scrolls.
  EXPECT_EQ(Row(screen, kMostRows - 1), Padded("Y"));
}

// Feeding in two pieces must carry a half-read sequence over the cut. Every cut is tried,
// including those at both ends, where one piece is empty.
TEST(Screen, PiecesCutAnywhereShowTheSame) {
  // C goes to row 2, column 5, and the cursor is saved at column 6. The private sequence is
  // dropped, and the first ESC of the pair is drawn at column 6. The restore goes back there, so D
  // replaces that glyph, and the erase clears the rest of the row.
  const std::string bytes = "\x1b[1;33;44mAB\x1b[2;5HC\x1b[s\x1b[?7h\x1b\x1b[uD\x1b[K";
  const Screen whole = Shown(bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    Screen screen;
    screen.Feed(std::string_view(bytes).substr(0, cut));
    screen.Feed(std::string_view(bytes).substr(cut));
    screen.End();
    // An ASSERT, so that the cell loops never ask for a row that only one of the screens has.
    ASSERT_EQ(screen.Rows(), whole.Rows()) << cut;
    for (int row = 0; row < whole.Rows(); ++row)
      for (int column = 0; column < kColumns; ++column) ASSERT_EQ(screen.At(row, column), whole.At(row, column)) << cut;
  }
}

// A SAUCE record of `title`, with `comments` lines before it.
std::string Sauce(std::string_view title, int comments) {
  std::string record = "SAUCE00";
  record += title;
  // The title starts at byte 7, right after "SAUCE00", and is padded with spaces like the rest of
  // the record.
  record.resize(128, ' ');
  // The count is a single byte, so 255 is the most a record can state.
  record[104] = static_cast<char>(comments);
  std::string block;
  // The block is "COMNT" and 64 bytes for each comment: two comments make 5 + 128 = 133 bytes
  // before the record.
  if (comments > 0) block = "COMNT" + std::string(static_cast<std::size_t>(comments) * 64, 'c');
  return block + record;
}

// One file and the two things ReadAnsiFile must take from it.
struct FileCase {
  const char* name;
  std::string bytes;
  // What is left to show once the closing ^Z bytes, the comments and the SAUCE record are off.
  std::string text;
  // Empty without a record; otherwise its title without the padding.
  std::string title;
};

// Only marks at the very end come off: a ^Z with text after it stays, and so does "SAUCE00" within
// the text. For "comments that are not there", substr cuts the 5 + 192 bytes of the block, leaving
// a record that counts three comments with only "AB" before it; the record must still be taken off
// and the text kept. The s suffix keeps the NULs in the padded title, which a plain literal would
// end at.
const FileCase kFiles[] = {
    {"no marks", "AB", "AB", ""},
    {"a final ^Z", "AB\x1A", "AB", ""},
    {"padding of ^Z", "AB\x1A\x1A\x1A", "AB", ""},
    {"a ^Z inside the text",
     "A\x1A"
     "B",
     "A\x1A"
     "B",
     ""},
    {"SAUCE", "AB\x1A" + Sauce("Top 15", 0), "AB", "Top 15"},
    {"SAUCE with comments", "AB\x1A" + Sauce("Top 15", 2), "AB", "Top 15"},
    {"SAUCE without ^Z", "AB" + Sauce("T", 0), "AB", "T"},
    {"SAUCE title padded with NULs", "AB" + Sauce("T\0\0 "s, 0), "AB", "T"},
    {"comments that are not there", "AB" + Sauce("T", 3).substr(5 + 3 * 64), "AB", "T"},
    {"SAUCE00 elsewhere", "SAUCE00 is shown", "SAUCE00 is shown", ""},
};

TEST(AnsiFile, ShowsTheTextBeforeItsMarks) {
  for (const FileCase& c : kFiles) {
    const AnsiFile file = ReadAnsiFile(c.bytes);
    EXPECT_EQ(file.text, c.text) << c.name;
    EXPECT_EQ(file.title, c.title) << c.name;
  }
}

// A long file read in pieces shows what the whole file shows, ^Z runs cut
// by the reader's waiting bytes included.
TEST(AnsiFile, ReadInPiecesAsWhole) {
  std::string body;
  // The colours go round from 31 to 37. The 3000 lines come to 46890 bytes, so the two smaller
  // piece sizes cut them many times, while 65536 holds them whole.
  for (int i = 0; i < 3000; ++i) body += "\x1b[" + std::to_string(31 + i % 7) + "mLine " + std::to_string(i) + "\r\n";
  // A run of 20000 ^Z is longer than the two smaller pieces. At the end of the file it is padding,
  // but with "x" behind it every one of them is a glyph. 255 comments put 16325 bytes between the
  // text and the record, and 40000 ^Z before "tail" fill 500 rows.
  for (const std::string& bytes :
       {body, body + "\x1A", body + std::string(20000, '\x1A'), body + std::string(20000, '\x1A') + "x",
        body + "\x1A" + Sauce("Long", 255), std::string(40000, '\x1A') + "tail"}) {
    Screen whole;
    // The text from ReadAnsiFile, which gets the file in one go, is the reference for the reader
    // that gets it in pieces.
    whole.Feed(ReadAnsiFile(bytes).text);
    whole.End();
    for (std::size_t piece : {1000u, 4096u, 65536u}) {
      Screen screen;
      AnsiReader reader(screen);
      // substr shortens the last piece to what is left of the file.
      for (std::size_t at = 0; at < bytes.size(); at += piece) reader.Take(std::string_view(bytes).substr(at, piece));
      // Only here does the reader learn that no more bytes come, so only now can ^Z bytes at the
      // end be told from ^Z bytes inside the text.
      reader.End();
      EXPECT_EQ(reader.Title(), ReadAnsiFile(bytes).title);
      ASSERT_EQ(screen.Rows(), whole.Rows()) << piece;
      for (int row = 0; row < whole.Rows(); ++row)
        for (int column = 0; column < kColumns; ++column)
          ASSERT_EQ(screen.At(row, column), whole.At(row, column)) << piece << " " << row << "," << column;
    }
  }
}

// A SAUCE title wins over the file name and is read as code page 437, where 0x8E is Ä. It is
// escaped for HTML as well.
TEST(Page, TitleFromSauceOrTheFileName) {
  EXPECT_EQ(PageTitle("Top \x8E<&>", "b.ans"), "Top Ä&lt;&amp;&gt;");
  // A name that is valid UTF-8 is kept as it is and not decoded a second time.
  EXPECT_EQ(PageTitle("", "M\xC3\xB6rk.ans"), "M\xC3\xB6rk.ans");
  EXPECT_EQ(PageTitle("", "M\x94rk.ans"), "M\xC3\xB6rk.ans");  // not UTF-8: code page 437
  // A control byte in a name also gets its code page 437 glyph: 0x01 becomes the smiling face.
  EXPECT_EQ(PageTitle("",
                      "a\x01"
                      "b"),
            "a\xE2\x98\xBA"
            "b");
}

TEST(Page, TextIsEscapedAndEveryRowIs80Cells) {
  const Screen screen = Shown("<&>\x1b[31mred\x1b[0m\r\n\x1b[5;44mX");
  std::string page;
  WritePage(screen, "T", page);
  EXPECT_NE(page.find("<title>T</title>"), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // The 5 is the length of "<pre>", so the body starts with the first cell.
  const std::size_t start = page.find("<pre>") + 5;
  const std::string body = page.substr(start, page.find("</pre>") - start);
  // The first row has 3 + 3 visible characters and 74 spaces, the second 1 and 79, so each has 80
  // cells; an escaped character such as &lt; counts as one. Cells in the plain colours get no
  // span. One line feed stands between the rows, and none follows the last.
  EXPECT_EQ(body, "&lt;&amp;&gt;<span class=\"f1\">red</span>" + std::string(74, ' ') +
                      "\n<span class=\"b4 k\">X</span>" + std::string(79, ' '));
  EXPECT_EQ(page.find("http"), std::string::npos);  // it fetches nothing
  // The font is part of the page itself, as a data URL.
  EXPECT_NE(page.find("url(data:font/woff2;base64,"), std::string::npos);
}

TEST(Page, EveryByteIsItsCodePage437Character) {
  // Spot checks of the table against the PC's glyphs.
  EXPECT_EQ(kCodePage437[0x01], u'☺');
  EXPECT_EQ(kCodePage437[0x1B], u'←');
  EXPECT_EQ(kCodePage437[0x7F], u'⌂');
  EXPECT_EQ(kCodePage437[0xB0], u'░');
  EXPECT_EQ(kCodePage437[0xDB], u'█');
  EXPECT_EQ(kCodePage437[0xDF], u'▀');
  EXPECT_EQ(kCodePage437[0xFE], u'■');
  // Printable ASCII stands for itself. The loop stops before 0x7F, which has a glyph of its own,
  // checked above.
  for (int byte = 0x20; byte < 0x7F; ++byte) EXPECT_EQ(kCodePage437[byte], static_cast<char16_t>(byte));
}

}  // namespace
}  // namespace zelto::html
