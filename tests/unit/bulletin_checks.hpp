// Structural checks of the two bulletins, shared by the bulletin tests: each
// catches a wrong piece anywhere in a bulletin without knowing its data.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"
#include "support/text.hpp"

namespace zelto::testing {

inline const std::string kGoldenDir = std::string(ZELTO_DATA) + "/golden";

inline constexpr std::size_t kRuleColumns[] = {1, 8, 41, 52, 60, 68, 79};

// The bytes in the rule columns of each fixed line, as the table draws them.
inline const std::string kTopRules = "\xC9\xD1\xD1\xD1\xD1\xD1\xBB";
inline const std::string kHeadingRules = "\xBA\xB3\xB3\xB3\xB3\xB3\xBA";
inline const std::string kRuleRules = "\xC7\xC5\xC5\xC5\xC5\xC5\xB6";
inline const std::string kClosingRules = "\xC7\xC1\xC5\xC1\xC1\xC1\xB6";

inline std::string RuleBytes(const std::string& line) {
  std::string out;
  for (std::size_t column : kRuleColumns) out += column <= line.size() ? line[column - 1] : '?';
  return out;
}

// True when `text` is a number right-aligned in at least `width` columns,
// spaces before it only when it is shorter than the field.
inline bool IsNumberField(const std::string& text, std::size_t width) {
  if (text.size() < width) return false;
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at > 0 && text.size() > width) return false;  // a widened field has no padding
  if (at < text.size() && text[at] == '-') ++at;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at)
    if (std::isdigit(static_cast<unsigned char>(text[at])) == 0) return false;
  return true;
}

// One data row of the plain bulletin; returns by how many columns a wide
// uploads number has pushed it past 79.
inline std::size_t CheckDataRow(const std::string& row, int rank) {
  SCOPED_TRACE("rank " + std::to_string(rank));
  EXPECT_GE(row.size(), 79u);
  if (row.size() < 79) return 0;
  char rankText[3];
  std::snprintf(rankText, sizeof rankText, "%2d", rank);
  EXPECT_EQ(row.substr(0, 10), "\xBA  " + std::string(rankText) + "  \xB3  ");
  EXPECT_EQ(row.substr(39, 3), " \xB3 ");
  for (char c : row.substr(10, 29)) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte in a shown name";
  }
  std::size_t k = row.find('k', 42);
  EXPECT_NE(k, std::string::npos);
  if (k == std::string::npos) return 0;
  EXPECT_TRUE(IsNumberField(row.substr(42, k - 42), 7)) << row.substr(42, k - 42);
  std::string rest = row.substr(k);
  EXPECT_EQ(rest.size(), 30u);
  if (rest.size() != 30) return 0;
  EXPECT_EQ(rest.substr(0, 4), "k \xB3 ");
  EXPECT_TRUE(IsNumberField(rest.substr(4, 5), 5));
  EXPECT_EQ(rest.substr(9, 3), " \xB3 ");
  EXPECT_TRUE(IsNumberField(rest.substr(12, 5), 5));
  EXPECT_EQ(rest.substr(17, 3), " \xB3 ");
  EXPECT_TRUE(IsNumberField(rest.substr(20, 6), 6));
  EXPECT_EQ(rest.substr(26), "   \xBA");
  return row.size() - 79;
}

// The whole plain bulletin.
inline void CheckPlainBulletin(const std::string& plain) {
  bool clean = false;
  std::vector<std::string> lines = SplitLines(plain, &clean);
  EXPECT_TRUE(clean) << "every line ends in CR LF, nothing after the last";
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(21, ' ') + "\xFE\xFE\xFE Top 15 All-Around Best Users \xFE\xFE\xFE");
  EXPECT_EQ(lines[1].size(), 57u);
  std::size_t growth = 0;
  for (std::size_t i = 2; i < 23; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    if (i >= 5 && i <= 19) {
      std::size_t grown = CheckDataRow(lines[i], static_cast<int>(i - 4));
      growth += grown;
      if (grown == 0) {
        EXPECT_EQ(RuleBytes(lines[i]), kHeadingRules);
      }
      continue;
    }
    EXPECT_EQ(lines[i].size(), 79u);
  }
  EXPECT_EQ(RuleBytes(lines[2]), kTopRules);
  EXPECT_EQ(RuleBytes(lines[3]), kHeadingRules);
  EXPECT_EQ(RuleBytes(lines[4]), kRuleRules);
  EXPECT_EQ(RuleBytes(lines[20]), kClosingRules);
  EXPECT_EQ(lines[21][0], '\xBA');
  EXPECT_EQ(lines[21][40], '\xB3');
  EXPECT_EQ(lines[21][78], '\xBA');
  EXPECT_EQ(lines[21].substr(0, 12), "\xBA ZELTO v1.0");
  EXPECT_EQ(lines[22], std::string(1, '\xC8') + std::string(39, '\xCD') + "\xCF" + std::string(37, '\xCD') + "\xBC");
  EXPECT_EQ(plain.size(), 1762u + growth);
}

// The ANSI bulletin against the plain one it goes with.
inline void CheckAnsiBulletin(const std::string& ansi, const std::string& plain) {
  bool clean = false;
  std::vector<std::string> lines = SplitLines(ansi, &clean);
  EXPECT_TRUE(clean) << "every line ends in CR LF, nothing after the last";
  EXPECT_EQ(lines.size(), 22u);
  EXPECT_EQ(ansi.substr(0, 4), "\x1b[2J");
  const std::string tail =
      std::string(1, '\xC8') + std::string(39, '\xCD') + "\xCF" + std::string(37, '\xCD') + "\xBC\x1b[m\r\n";
  ASSERT_GE(ansi.size(), tail.size());
  EXPECT_EQ(ansi.substr(ansi.size() - tail.size()), tail);
  ASSERT_GE(plain.size(), 2u);
  EXPECT_EQ(StripEscapes(ansi), plain.substr(2)) << "the visible text is plain lines 2 to 23";
  for (std::size_t i = 4; i < 19 && i < lines.size(); ++i) {
    SCOPED_TRACE("ANSI line " + std::to_string(i + 1));
    std::size_t escapes = 0;
    for (char c : lines[i]) escapes += c == '\x1b' ? 1 : 0;
    EXPECT_EQ(escapes, 14u) << "a data row carries its fourteen escape sequences and no more";
  }
}

}  // namespace zelto::testing
