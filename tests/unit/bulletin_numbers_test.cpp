// Number fields of a data row: right-aligned, "-" inside the field, and a
// number too long for its field widening the row instead of being cut.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/fields.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "bulletin_checks.hpp"
#include "common/configuration.hpp"
#include "ranking/top_fifteen.hpp"

namespace {

using namespace zelto::testing;

struct FieldCase {
  std::int32_t value;
  std::size_t width;
  const char* text;
};

TEST(NumberField, Table) {
  const FieldCase cases[] = {
      {1, 2, " 1"},  // rank 1
      {9, 2, " 9"},
      {15, 2, "15"},      // rank 15
      {0, 7, "      0"},  // an empty slot's uploads
      {0, 5, "    0"},    // its calls and posts
      {0, 6, "     0"},   // its total
      {-5, 7, "     -5"},
      {-1, 5, "   -1"},
      {9999999, 7, "9999999"},
      {-999999, 7, "-999999"},
      {12345678, 7, "12345678"},  // eight digits: one column more
      {-1000000, 7, "-1000000"},
      {INT32_MAX, 7, "2147483647"},
      {INT32_MIN, 7, "-2147483648"},
      {65535, 5, "65535"},
      {3072, 6, "  3072"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
    char buffer[16];
    EXPECT_EQ(std::string(zelto::NumberField(c.value, c.width, buffer)), c.text);
  }
}

zelto::TotalRecord Entry(const std::string& name, std::int32_t uploads, std::int32_t calls, std::int32_t posts,
                         std::int32_t total) {
  zelto::TotalRecord entry{};
  entry.name.length = static_cast<std::uint8_t>(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) entry.name.text[i] = name[i];
  entry.uploads.set(uploads);
  entry.calls.set(calls);
  entry.posts.set(posts);
  entry.total.set(total);
  return entry;
}

// Both writers run in-process on a top table made by hand, so that values a
// ranking never lets through (negative uploads) can be looked at too.
struct HandMade {
  std::vector<std::string> plain;
  std::vector<std::string> ansi;
};

HandMade WriteBoth(const Scratch& dir, const std::vector<zelto::TotalRecord>& entries) {
  for (zelto::TotalRecord& slot : zelto::gTopTable) slot = zelto::TotalRecord{};
  for (std::size_t i = 0; i < entries.size(); ++i) zelto::gTopTable[i] = entries[i];
  {
    CwdGuard inside(dir.path());
    zelto::gPlainBulletinPath = zelto::PathBinding{};
    zelto::gAnsiBulletinPath = zelto::PathBinding{};
    std::snprintf(zelto::gPlainBulletinPath->path.data(), zelto::gPlainBulletinPath->path.size(), "plain.txt");
    std::snprintf(zelto::gAnsiBulletinPath->path.data(), zelto::gAnsiBulletinPath->path.size(), "ansi.ans");
    zelto::WritePlainBulletin();
    zelto::WriteAnsiBulletin();
  }
  const std::string plain = ReadFile(dir / "plain.txt");
  const std::string ansi = ReadFile(dir / "ansi.ans");
  CheckPlainBulletin(plain);
  CheckAnsiBulletin(ansi, plain);
  return {SplitLines(plain), SplitLines(ansi)};
}

const std::string kName29(29, ' ');

std::string Row(const char* rank, const std::string& name, const std::string& uploads, const char* calls,
                const char* posts, const char* total) {
  return "\xBA  " + std::string(rank) + "  \xB3  " + name + " \xB3 " + uploads + "k \xB3 " + calls + " \xB3 " + posts +
         " \xB3 " + total + "   \xBA";
}

TEST(NumberRows, NegativeAndWideUploadsInBothBulletins) {
  Scratch dir;
  HandMade made = WriteBoth(dir, {Entry("Minus Five", -5, 1, 2, 30), Entry("Smallest", INT32_MIN, 3, 4, 20),
                                  Entry("Eight Digits", 12345678, 65535, 65535, 3072)});
  ASSERT_EQ(made.plain.size(), 23u);
  const std::string pad = std::string(19, ' ');
  EXPECT_EQ(made.plain[5], Row(" 1", "Minus Five" + pad, "     -5", "    1", "    2", "    30"));
  EXPECT_EQ(made.plain[6], Row(" 2", "Smallest" + pad + "  ", "-2147483648", "    3", "    4", "    20"));
  EXPECT_EQ(made.plain[7], Row(" 3", "Eight Digits" + std::string(17, ' '), "12345678", "65535", "65535", "  3072"));
  // The widened rows: "k" and everything after it moved right by the excess.
  EXPECT_EQ(made.plain[5].size(), 79u);
  EXPECT_EQ(made.plain[6].size(), 83u);
  EXPECT_EQ(made.plain[6][53], 'k');
  EXPECT_EQ(made.plain[7].size(), 80u);
  EXPECT_EQ(made.plain[7][50], 'k');
  EXPECT_EQ(made.plain[7][52], '\xB3');
  // The ANSI rows carry the same fields, escape sequences moved along.
  EXPECT_NE(made.ansi[4].find("\x1b[36m     -5\x1b[m\x1b[37mk "), std::string::npos);
  EXPECT_NE(made.ansi[5].find("\x1b[36m-2147483648\x1b[m\x1b[37mk "), std::string::npos);
  EXPECT_NE(made.ansi[6].find("\x1b[36m12345678\x1b[m\x1b[37mk "), std::string::npos);
  EXPECT_EQ(made.ansi[4].size(), 149u);
  EXPECT_EQ(made.ansi[5].size(), 149u + 4u);
  EXPECT_EQ(made.ansi[6].size(), 149u + 1u);
}

TEST(NumberRows, RanksAndEmptySlots) {
  Scratch dir;
  HandMade made = WriteBoth(dir, {Entry("Only One", 345, 678, 90, 298)});
  ASSERT_EQ(made.plain.size(), 23u);
  for (int rank = 1; rank <= 15; ++rank) {
    SCOPED_TRACE("rank " + std::to_string(rank));
    const std::string& row = made.plain[static_cast<std::size_t>(rank) + 4];
    ASSERT_EQ(row.size(), 79u);
    char text[3];
    std::snprintf(text, sizeof text, "%2d", rank);
    EXPECT_EQ(row.substr(3, 2), text);  // columns 4-5
    if (rank == 1) continue;
    EXPECT_EQ(row.substr(10, 29), kName29);
    // "0" in columns 49, 58, 66 and 75, spaces before each in its field.
    EXPECT_EQ(row.substr(42, 7), "      0");
    EXPECT_EQ(row.substr(53, 5), "    0");
    EXPECT_EQ(row.substr(61, 5), "    0");
    EXPECT_EQ(row.substr(69, 6), "     0");
  }
  // The Night Owl row of the documentation, with this table's rank and name.
  const std::string& first = made.plain[5];
  EXPECT_EQ(first.substr(46, 4), "345k");  // columns 47-50
  EXPECT_EQ(first.substr(55, 3), "678");   // columns 56-58
  EXPECT_EQ(first.substr(64, 2), "90");    // columns 65-66
  EXPECT_EQ(first.substr(72, 3), "298");   // columns 73-75
}

// The same widening through a whole run: eight-digit uploads reach the
// bulletin the way every value does, from the user file.
TEST(NumberRows, EightDigitUploadsThroughARun) {
  Scratch dir;
  WriteFile(dir / "users.dat", UserFile("Big Uploader\t87654321\t10\t20\n"));
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  Ending run = RunZelto(dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> plain = SplitLines(ReadFile(dir / "plain.txt"));
  ASSERT_EQ(plain.size(), 23u);
  EXPECT_EQ(plain[5], Row(" 1", "Big Uploader" + std::string(17, ' '), "87654321", "   10", "   20", "     3"));
  std::vector<std::string> ansi = SplitLines(ReadFile(dir / "ansi.ans"));
  ASSERT_EQ(ansi.size(), 22u);
  EXPECT_EQ(ansi[4], "\xBA  \x1b[33m 1  \x1b[37m\xB3  \x1b[32mBig Uploader" + std::string(17, ' ') +
                         " \x1b[37m\xB3 \x1b[36m87654321\x1b[m\x1b[37mk \x1b[1;37m\xB3 \x1b[35m   10 \x1b[37m\xB3 "
                         "\x1b[34m   20 \x1b[37m\xB3 \x1b[31m     3   \x1b[37m\xBA");
}

}  // namespace
