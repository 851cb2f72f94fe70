// The console of a run, row by row: which text stands where, in which PC
// colour attribute, and checks of a screen against it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "run/banner.hpp"
#include "screen.hpp"

namespace zelto::terminal {

struct Piece {
  int column;  // where its first glyph stands
  std::string text;
  int attribute;
};

struct ExpectedRow {
  int row;
  std::vector<Piece> pieces;  // in column order; all other cells blank
};

// UTF-8 text split into one string per glyph.
inline std::vector<std::string> Glyphs(const std::string& text) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(text.substr(i, length));
    i += length;
  }
  return glyphs;
}

inline int Width(const std::string& text) { return static_cast<int>(Glyphs(text).size()); }

inline std::string Centred(std::string_view text) {
  return std::string(text.size() < 79 ? (79 - text.size()) / 2 : 0, ' ') + std::string(text);
}

// Row 11 once the totals stage is done: the message, the last progress
// text from column 37, " Done!"; with no users " Done!" right after the message.
inline std::vector<Piece> TotalsRow(int users) {
  std::vector<Piece> row = {{1, "Calculating Total Quality Points...", 11}};
  if (users == 0) {
    row.push_back({36, " Done!", 12});
    return row;
  }
  std::string progress = "Users: " + std::to_string(users) + " \u2219 100.0%";
  row.push_back({37, progress, 10});
  row.push_back({37 + Width(progress), " Done!", 12});
  return row;
}

inline std::vector<ExpectedRow> BannerRows(int first) {
  return {{first, {{1, Centred(kTitleLine), 11}}},
          {first + 1, {{1, Centred(kCreditLine), 9}}},
          {first + 2, {{1, Centred(kContactLine), 10}}},
          {first + 3, {}}};
}

// Rows 1 to 17 of a complete run with `users` users.
inline std::vector<ExpectedRow> Transcript(int users) {
  std::vector<ExpectedRow> rows = BannerRows(1);
  auto stage = [&rows](int row, const std::vector<std::pair<std::string, int>>& texts) {
    ExpectedRow expected{row, {}};
    int column = 1;
    for (const auto& [text, attribute] : texts) {
      expected.pieces.push_back({column, text, attribute});
      column += Width(text);
    }
    rows.push_back(expected);
  };
  stage(5, {{"Getting Upload Data... ", 15}, {"Done!", 12}});
  stage(6, {{"Getting Call Data... ", 15}, {"Done!", 12}});
  stage(7, {{"Getting Post Data... ", 15}, {"Done!", 12}});
  stage(8, {{"Calculating Upload Quality Points... ", 14}, {"Sorting... ", 13}, {"Done!", 12}});
  stage(9, {{"Calculating Call Quality Points... ", 14}, {"Sorting... ", 13}, {"Done!", 12}});
  stage(10, {{"Calculating Post Quality Points... ", 14}, {"Sorting... ", 13}, {"Done!", 12}});
  rows.push_back({11, TotalsRow(users)});
  stage(12, {{"Calculating Top 15 All-Around Users... ", 9}, {"Done!", 12}});
  rows.push_back({13, {}});
  for (ExpectedRow& row : BannerRows(14)) rows.push_back(row);
  return rows;
}

// Each piece's glyphs in its colour on black, never bold; every other cell
// of the row blank, in the colours the terminal had before the run.
inline void ExpectRow(const Screen& screen, const ExpectedRow& expected) {
  std::vector<bool> covered(kColumns + 1, false);
  for (const Piece& piece : expected.pieces) {
    std::vector<std::string> glyphs = Glyphs(piece.text);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      int column = piece.column + static_cast<int>(i);
      ASSERT_LE(column, kColumns) << "row " << expected.row;
      covered[static_cast<std::size_t>(column)] = true;
      Cell cell = screen.At(column, expected.row);
      EXPECT_EQ(cell.glyph, glyphs[i]) << "row " << expected.row << " column " << column;
      EXPECT_EQ(cell.foreground, PaletteIndexOf(piece.attribute))
          << "row " << expected.row << " column " << column << " \"" << piece.text << "\"";
      EXPECT_EQ(cell.background, 0) << "row " << expected.row << " column " << column;
      EXPECT_FALSE(cell.bold) << "row " << expected.row << " column " << column;
    }
  }
  for (int column = 1; column <= kColumns; ++column) {
    if (covered[static_cast<std::size_t>(column)]) continue;
    Cell cell = screen.At(column, expected.row);
    EXPECT_EQ(cell.glyph, " ") << "row " << expected.row << " column " << column;
    EXPECT_EQ(cell.background, kDefaultColour) << "row " << expected.row << " column " << column;
  }
}

inline void ExpectBlankRows(const Screen& screen, int first, int last) {
  for (int row = first; row <= last; ++row) EXPECT_EQ(screen.Row(row), "") << "row " << row;
}

// A character written after the program has ended shows in the terminal's
// default colours: the program gave its attributes back.
inline void ExpectAttributesRestored(Screen& screen) {
  CursorPosition at = screen.Cursor();
  screen.Feed("X");
  Cell probe = screen.At(at.column, at.row);
  EXPECT_EQ(probe.glyph, "X");
  EXPECT_EQ(probe.foreground, kDefaultColour);
  EXPECT_EQ(probe.background, kDefaultColour);
  EXPECT_FALSE(probe.bold);
}

}  // namespace zelto::terminal
