// The fixed lines of the bulletin table, 79 columns of code page 437 box
// characters. Columns 1, 8, 41, 52, 60, 68 and 79 carry the rules.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zelto::table {

// Code page 437 bytes of the glyphs the table is drawn with.
inline constexpr char kBlock = '\xFE';        // ■
inline constexpr char kDoubleH = '\xCD';      // ═
inline constexpr char kDoubleV = '\xBA';      // ║
inline constexpr char kSingleH = '\xC4';      // ─
inline constexpr char kSingleV = '\xB3';      // │
inline constexpr char kTopLeft = '\xC9';      // ╔
inline constexpr char kTopRight = '\xBB';     // ╗
inline constexpr char kTopTee = '\xD1';       // ╤
inline constexpr char kBottomLeft = '\xC8';   // ╚
inline constexpr char kBottomRight = '\xBC';  // ╝
inline constexpr char kBottomTee = '\xCF';    // ╧
inline constexpr char kLeftTee = '\xC7';      // ╟
inline constexpr char kRightTee = '\xB6';     // ╢
inline constexpr char kCross = '\xC5';        // ┼
inline constexpr char kUpTee = '\xC1';        // ┴

inline constexpr std::size_t kWidth = 79;

// A horizontal line: `left`, then cells of `fill` of the given widths with
// `crossings[i]` between cell i and i + 1, then `right`.
template <std::size_t Cells>
constexpr std::array<char, kWidth> Rule(char left, char fill, const char (&crossings)[Cells],
                                        const std::size_t (&widths)[Cells]) {
  std::array<char, kWidth> line{};
  std::size_t at = 0;
  line[at++] = left;
  for (std::size_t cell = 0; cell < Cells; ++cell) {
    for (std::size_t i = 0; i < widths[cell]; ++i) line[at++] = fill;
    line[at++] = crossings[cell];  // the last "crossing" is the right edge
  }
  return line;
}

inline constexpr std::size_t kColumnWidths[] = {6, 32, 10, 7, 7, 10};
inline constexpr std::size_t kFooterWidths[] = {39, 37};

inline constexpr auto kTopBorder =
    Rule(kTopLeft, kDoubleH, {kTopTee, kTopTee, kTopTee, kTopTee, kTopTee, kTopRight}, kColumnWidths);
inline constexpr auto kHeadingRule =
    Rule(kLeftTee, kSingleH, {kCross, kCross, kCross, kCross, kCross, kRightTee}, kColumnWidths);
inline constexpr auto kClosingRule =
    Rule(kLeftTee, kSingleH, {kUpTee, kCross, kUpTee, kUpTee, kUpTee, kRightTee}, kColumnWidths);
inline constexpr auto kBottomBorder = Rule(kBottomLeft, kDoubleH, {kBottomTee, kBottomRight}, kFooterWidths);

constexpr std::string_view View(const std::array<char, kWidth>& line) { return {line.data(), line.size()}; }

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kTitle = "\xFE\xFE\xFE Top 15 All-Around Best Users \xFE\xFE\xFE";
inline constexpr std::string_view kTitleIndent = "                     ";  // 21 spaces
inline constexpr std::string_view kHeading =
    "\xBA Rank \xB3           Username             \xB3  Uploads \xB3 Calls \xB3 Posts \xB3 Q Points \xBA";

// The footer's cells: the program and a credit on the left, a word on what
// the table ranks on the right.
inline constexpr std::string_view kFooterName = " ZELTO v1.0";
inline constexpr std::string_view kFooterCredit = " - nightly BBS rankings     ";
inline constexpr std::string_view kFooterRight = " Ranked by uploads, calls and posts  ";

static_assert(kTitle.size() == 36 && kHeading.size() == kWidth);
static_assert(kFooterName.size() == 11 && kFooterCredit.size() == 28 && kFooterRight.size() == 37);

}  // namespace zelto::table
