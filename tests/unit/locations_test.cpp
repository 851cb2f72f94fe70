// The failure locations a sysop looks up are the ones the program reports:
// zelto(1) and the Windows zip's README.txt list exactly the places of the
// program's one table (common/locations.hpp), each with the operations that
// can fail there and the same file at each place as the failure's words
// name; the README, which shows a few of them, shows none that the program
// does not report.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The manual's list: each entry a line `.B SSSS:FFOO ...` and the lines up
// to the next entry, where the first name set in italics (`.I NAME`,
// `.IR NAME .`) is the file of a work file's place.
struct ManualList {
  std::set<std::string> listed;
  std::map<std::string, std::string> named;  // "SSSS:FF" -> the first italic name of its entry
};

ManualList ReadManualList() {
  std::ifstream page = Document("docs/zelto.1");
  EXPECT_TRUE(page.good());
  ManualList list;
  std::vector<std::string> entry;  // the "SSSS:FF" of the entry being read
  bool inside = false;
  bool namedYet = false;
  const std::regex italic(R"(^\.IR? +([^ ]+))");
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0)
      inside = line.find("Failure locations") != std::string::npos;
    if (!inside) continue;
    if (line.rfind(".TP", 0) == 0) entry.clear();
    if (line.rfind(".B ", 0) == 0) {
      for (std::sregex_iterator it(line.begin(), line.end(), kLocation), end; it != end; ++it) {
        list.listed.insert(it->str());
        entry.push_back(it->str().substr(0, 7));
      }
      namedYet = false;
      continue;
    }
    std::smatch parts;
    if (!namedYet && !entry.empty() && std::regex_search(line, parts, italic)) {
      for (const std::string& key : entry) list.named[key] = parts[1];
      namedYet = true;
    }
  }
  return list;
}

TEST(FailureLocations, TheManualListsEveryPlace) { EXPECT_EQ(ReadManualList().listed, ProgramLocations()); }

TEST(FailureLocations, TheManualNamesTheWorkFileOfEachPlace) {
  const ManualList list = ReadManualList();
  for (const zelto::Place& place : zelto::kPlaces) {
    if (place.subject != zelto::Subject::kWorkFile || place.stage == zelto::Stage::kCleanUp) continue;
    const std::string key = Location(place.stage, place.file, 0).substr(0, 7);
    const auto found = list.named.find(key);
    EXPECT_TRUE(found != list.named.end() && found->second == place.workFile) << key;
  }
}

TEST(FailureLocations, TheReadmeShowsOnlyPlacesOfTheProgram) {
  std::ifstream readme = Document("README.md");
  ASSERT_TRUE(readme.good());
  const std::set<std::string> program = ProgramLocations();
  int shown = 0;
  for (std::string line; std::getline(readme, line);)
    for (std::sregex_iterator it(line.begin(), line.end(), kLocation), end; it != end; ++it, ++shown)
      EXPECT_TRUE(program.count(it->str())) << it->str() << " in: " << line;
  EXPECT_GT(shown, 0);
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

}  // namespace
