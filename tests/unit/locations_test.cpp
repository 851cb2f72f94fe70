// The failure locations a sysop looks up are the ones the program reports:
// the README's table, zelto(1) and the Windows zip's README.txt list exactly
// the places of the program's one table (common/locations.hpp), each with
// the operations that can fail there, and the READMEs name the same file at
// each place as the failure's words do.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "common/locations.hpp"

namespace {

std::string Location(zelto::Stage stage, int file, int op) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%02X%02X", static_cast<unsigned>(stage), static_cast<unsigned>(file),
                static_cast<unsigned>(op));
  return text;
}

std::set<std::string> ProgramLocations() {
  std::set<std::string> all;
  for (const zelto::Place& place : zelto::kPlaces)
    for (int op = 0; op < 16; ++op)
      if ((place.ops & (1u << op)) != 0) all.insert(Location(place.stage, place.file, op));
  return all;
}

std::ifstream Document(const char* name) { return std::ifstream(std::string(ZELTO_SOURCE_DIR) + "/" + name); }

const std::regex kLocation("[0-9A-F]{4}:[0-9A-F]{4}");

TEST(FailureLocations, TheReadmeListsEveryPlaceAndNamesItsFile) {
  std::ifstream readme = Document("README.md");
  ASSERT_TRUE(readme.good());
  std::set<std::string> listed;
  std::map<std::string, std::string> named;  // "SSSS:FF" -> the work file the row names
  std::string stage;
  const std::regex row(R"(^\| *([0-9A-F]{4})?[^|]*\| *([0-9A-F]{2})[^`|]*(`([^`]+)`)?[^|]*\|(.*)\|$)");
  for (std::string line; std::getline(readme, line);) {
    std::smatch parts;
    if (!std::regex_match(line, parts, row)) continue;
    if (parts[1].matched) stage = parts[1];
    const std::string cells = parts[5];
    for (std::sregex_iterator it(cells.begin(), cells.end(), kLocation), end; it != end; ++it) listed.insert(it->str());
    if (parts[4].matched) named[stage + ":" + std::string(parts[2])] = parts[4];
  }
  EXPECT_EQ(listed, ProgramLocations());
  for (const zelto::Place& place : zelto::kPlaces) {
    if (place.subject != zelto::Subject::kWorkFile || place.stage == zelto::Stage::kCleanUp) continue;
    const std::string key = Location(place.stage, place.file, 0).substr(0, 7);
    EXPECT_EQ(named[key], place.workFile) << key;
  }
}

// README.txt lists the locations of a place on one line of its section
// "Failure locations", the work file's name first in its words.
TEST(FailureLocations, TheWindowsReadmeListsEveryPlaceAndNamesItsFile) {
  std::ifstream readme = Document("packaging/windows/README.txt");
  ASSERT_TRUE(readme.good());
  std::set<std::string> listed;
  std::map<std::string, std::string> named;  // "SSSS:FF" -> the work file the line names
  bool inside = false;
  const std::regex row(R"(^  ((?:[0-9A-F]{4}:[0-9A-F]{4} )+) *(\w+\.dat)?.*$)");
  const std::regex section(R"(^[0-9]+\. .*)");  // "5. Licence"
  for (std::string line; std::getline(readme, line);) {
    if (line == "Failure locations") inside = true;
    if (std::regex_match(line, section)) inside = false;
    std::smatch parts;
    if (!inside || !std::regex_match(line, parts, row)) continue;
    const std::string cells = parts[1];
    for (std::sregex_iterator it(cells.begin(), cells.end(), kLocation), end; it != end; ++it) listed.insert(it->str());
    if (parts[2].matched) named[cells.substr(0, 7)] = parts[2];
  }
  EXPECT_EQ(listed, ProgramLocations());
  for (const zelto::Place& place : zelto::kPlaces) {
    if (place.subject != zelto::Subject::kWorkFile || place.stage == zelto::Stage::kCleanUp) continue;
    const std::string key = Location(place.stage, place.file, 0).substr(0, 7);
    EXPECT_EQ(named[key], place.workFile) << key;
  }
}

TEST(FailureLocations, TheManualListsEveryPlace) {
  std::ifstream page = Document("docs/zelto.1");
  ASSERT_TRUE(page.good());
  std::set<std::string> listed;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0) inside = line.find("Failure locations") != std::string::npos;
    if (!inside || line.rfind(".B ", 0) != 0) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), kLocation), end; it != end; ++it) listed.insert(it->str());
  }
  EXPECT_EQ(listed, ProgramLocations());
}

}  // namespace
