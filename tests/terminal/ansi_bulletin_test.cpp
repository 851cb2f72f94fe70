// The ANSI bulletin as a caller's terminal shows it: the file, turned from
// code page 437 into UTF-8, fed into a fresh 80 x 25 screen.
#include <gtest/gtest.h>

#include <iconv.h>

#include <stdexcept>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"

namespace zelto::terminal {
namespace {

// Converts in a single iconv call, and throws if the converter is missing or input is left over.
std::string FromCp437(const std::string& bytes) {
  iconv_t convert = ::iconv_open("UTF-8", "CP437");
  if (convert == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 in iconv");
  // Room for the worst case: a CP437 character takes at most three bytes in UTF-8, as the
  // box-drawing ones do, so four per input byte cannot run out.
  std::string out(bytes.size() * 4, '\0');
  std::string in = bytes;
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  std::size_t done = ::iconv(convert, &from, &fromLeft, &to, &toLeft);
  ::iconv_close(convert);
  if (done == static_cast<std::size_t>(-1) || fromLeft != 0) throw std::runtime_error("CP437 text not converted");
  // iconv lowers `toLeft` by what it wrote, so the difference is the length of the result: 10
  // bytes in give a buffer of 40, and with 26 left the text is 14 bytes long.
  out.resize(out.size() - toLeft);
  return out;
}

// The terminal's palette order.
enum Colour { kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6, kWhite = 7 };

// One expected run of cells in a row, with columns counted from 1 and both ends included; `what`
// only labels a failure.
struct Look {
  int row;
  int first;  // columns first to last
  int last;
  int colour;
  bool bold;
  const char* what;
};

// The first column of `label` in a row.
int ColumnOf(const Screen& screen, int row, const std::string& label) {
  int width = Width(label);
  // Compares by screen columns, not bytes. The last start tried is the one where the label still
  // ends at column 80: 77 for the four columns of "Rank". As columns start at 1, the 0 returned
  // below can stand for "not found".
  for (int column = 1; column + width - 1 <= kColumns; ++column)
    if (screen.Span(row, column, column + width - 1) == label) return column;
  return 0;
}

// googletest builds a new fixture object for each test, so each one makes its own user file, runs
// zelto again and starts from a fresh screen. The fixed seed keeps the generated users the same
// between runs.
class AnsiBulletin : public testing::Test {
 protected:
  void SetUp() override {
    work_.Users("users.dat", {"--random", "120", "--seed", "7"});
    work_.Config("users.dat", "top15.ans", "top15.txt");
    // The run's console gets a screen of its own, so that its text cannot mix with the bulletin
    // fed to `screen_` below.
    Screen console;
    Session run(console, work_.Zelto("stdout.txt"));
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to examine
    // a bulletin from a failed run.
    ASSERT_EQ(run.Wait(), 0) << console.Dump();
    screen_.Feed(FromCp437(work_.Read("top15.ans")));
  }

  // Checks colour and boldness only, not the glyphs, so callers that depend on a layout first
  // check the text. The checks are non-fatal: a wrong run is reported cell by cell.
  void ExpectLooks(const std::vector<Look>& looks) {
    for (const Look& look : looks) {
      for (int column = look.first; column <= look.last; ++column) {
        Cell cell = screen_.At(column, look.row);
        EXPECT_EQ(cell.foreground, look.colour) << look.what << ": row " << look.row << " column " << column;
        EXPECT_EQ(cell.bold, look.bold) << look.what << ": row " << look.row << " column " << column;
      }
    }
  }

  Workspace work_;
  Screen screen_;
};

TEST_F(AnsiBulletin, VisibleTextIsThePlainBulletin) {
  std::string plain = FromCp437(work_.Read("top15.txt"));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < plain.size();) {
    std::size_t end = plain.find("\r\n", at);
    // Every line, the last included, has to end in CR LF; a bare LF or an unfinished last line
    // ends up here. The fatal check also keeps `end + 2` below from being computed from npos.
    ASSERT_NE(end, std::string::npos);
    std::string line = plain.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = end + 2;
  }
  // Must be fatal, since the loop below indexes up to `lines[22]`. The plain file has one line
  // ahead of what the screen shows: `lines[0]` is not compared, and screen row 1 is matched with
  // `lines[1]`.
  ASSERT_EQ(lines.size(), 23u);
  for (int row = 1; row <= 22; ++row)
    EXPECT_EQ(screen_.Row(row), lines[static_cast<std::size_t>(row)]) << "row " << row;
  ExpectBlankRows(screen_, 23, kRows);
  EXPECT_EQ(screen_.Scrolled(), 0);
  if (HasFailure()) ADD_FAILURE() << screen_.Dump();
}

TEST_F(AnsiBulletin, TitleBordersAndHeadingInTheirColours) {
  // Fixes the columns that the looks below rely on: three blocks, a space, 28 columns of title, a
  // space and three blocks make 36, so the text runs from 22 to 57 and the title from 26 to 53.
  ASSERT_EQ(screen_.Span(1, 22, 57), "\u25A0\u25A0\u25A0 Top 15 All-Around Best Users \u25A0\u25A0\u25A0")
      << screen_.Dump();
  ExpectLooks({
      {1, 1, 21, kDefaultColour, false, "title indent"},
      {1, 22, 22, kRed, false, "first block"},
      {1, 23, 23, kRed, true, "second block"},
      {1, 24, 25, kYellow, true, "third block"},
      {1, 26, 53, kWhite, true, "title"},
      {1, 55, 55, kYellow, true, "fourth block"},
      {1, 56, 56, kRed, true, "fifth block"},
      {1, 57, 57, kRed, false, "last block, after a reset"},
      {2, 1, 79, kWhite, true, "top border"},
      {4, 1, 79, kWhite, true, "heading rule"},
      {20, 1, 79, kWhite, true, "closing rule"},
      {22, 1, 79, kWhite, true, "bottom border"},
  });
  struct Label {
    const char* text;
    int colour;
  };
  for (const Label& label : {Label{"Rank", kYellow}, Label{"Username", kGreen}, Label{"Uploads", kCyan},
                             Label{"Calls", kMagenta}, Label{"Posts", kBlue}, Label{"Q Points", kRed}}) {
    // Headings are located by their text, so this test ties their colours to the words and not to
    // fixed columns.
    int column = ColumnOf(screen_, 3, label.text);
    // Column 0 means the label is absent; stopping here avoids looking up cells at column 0.
    ASSERT_GT(column, 0) << label.text << "\n" << screen_.Dump();
    ExpectLooks({{3, column, column + Width(label.text) - 1, label.colour, false, label.text}});
  }
  // Picks out the single and double vertical lines by glyph, wherever they stand between the
  // headings, and leaves the spaces unchecked.
  for (int column = 1; column <= 79; ++column) {
    std::string glyph = screen_.At(column, 3).glyph;
    if (glyph == "\u2502" || glyph == "\u2551") ExpectLooks({{3, column, column, kWhite, true, "heading frame"}});
  }
  if (HasFailure()) ADD_FAILURE() << screen_.Dump();
}

TEST_F(AnsiBulletin, DataRowsInBoldColoursWithAPlainK) {
  // The fifteen ranked users fill rows 5 to 19, so the rank is the row less 4: " 1" on row 5, "15"
  // on row 19. Two characters and the terminating null just fill `rank`.
  for (int row = 5; row <= 19; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    char rank[3];
    std::snprintf(rank, sizeof rank, "%2d", row - 4);
    EXPECT_EQ(screen_.Span(row, 4, 5), rank);
    // The "k" directly follows the uploads field, which ends at column 49. It is plain white
    // between bold cyan and a bold rule, so a bold attribute carried over from the number would
    // fail the looks below.
    EXPECT_EQ(screen_.At(50, row).glyph, "k");
    ExpectLooks({
        {row, 1, 1, kWhite, true, "frame"},
        {row, 4, 5, kYellow, true, "rank"},
        {row, 8, 8, kWhite, true, "rule"},
        {row, 11, 39, kGreen, true, "name"},
        {row, 41, 41, kWhite, true, "rule"},
        {row, 43, 49, kCyan, true, "uploads"},
        {row, 50, 50, kWhite, false, "k"},
        {row, 52, 52, kWhite, true, "rule"},
        {row, 54, 58, kMagenta, true, "calls"},
        {row, 60, 60, kWhite, true, "rule"},
        {row, 62, 66, kBlue, true, "posts"},
        {row, 68, 68, kWhite, true, "rule"},
        {row, 70, 75, kRed, true, "total"},
        {row, 79, 79, kWhite, true, "frame"},
    });
  }
  if (HasFailure()) ADD_FAILURE() << screen_.Dump();
}

TEST_F(AnsiBulletin, FooterAndAttributesResetAfterTheBottomBorder) {
  // The frame glyph is one column wide, which puts "ZELTO" at 3 to 7 and "v1.0" at 9 to 12, as the
  // looks below expect.
  ASSERT_EQ(screen_.Span(21, 1, 12), "\u2551 ZELTO v1.0") << screen_.Dump();
  ExpectLooks({
      {21, 1, 1, kWhite, true, "footer frame"},
      {21, 3, 7, kCyan, true, "ZELTO"},
      {21, 9, 12, kBlue, true, "v1.0"},
      {21, 79, 79, kWhite, true, "footer frame after a reset"},
  });
  // Goes to column 80, one past the 79-column frame, so a background colour that spilled beyond
  // the right border would show too.
  for (int row = 1; row <= 22; ++row)
    for (int column = 1; column <= kColumns; ++column)
      EXPECT_EQ(screen_.At(column, row).background, kDefaultColour) << "row " << row << " column " << column;
  // Column 1 of row 23 shows that the bottom border on row 22 was followed by a line end and
  // nothing visible after it.
  EXPECT_EQ(screen_.Cursor().column, 1);
  EXPECT_EQ(screen_.Cursor().row, 23);
  ExpectAttributesRestored(screen_);
  if (HasFailure()) ADD_FAILURE() << screen_.Dump();
}

}  // namespace
}  // namespace zelto::terminal
