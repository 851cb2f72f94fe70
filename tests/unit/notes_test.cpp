// The notes of a complete run: a bulletin's path in zelto.cfg that starts
// or ends with a space, kept in the name, or that is longer than 79
// characters and so cut, or that holds a backslash where it separates no
// folders, gets one line on standard error that says which line it is and
// what name the bulletin was written under; so does a bulletin sent to
// standard output by an empty or missing line while the other goes to a
// file. Any other configuration gets no note at all, so that a complete run with ordinary
// paths still writes nothing on standard error.
#include <gtest/gtest.h>

#include <string>

#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "support/configured_line.hpp"

namespace zelto::testing {
namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string lines[3];   // zelto.cfg: the user file, the ANSI bulletin, the plain bulletin
  std::string notes;      // the whole of what the notes write
  std::size_t there = 3;  // the lines zelto.cfg holds
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string k79(79, 'p');

const Case kCases[] = {
    {"OrdinaryPaths", {"users.dat", "top15.ans", "top15.txt"}, ""},
    {"BothToStandardOutput", {"users.dat", "", ""}, ""},
    {"ASpaceInsideTheName", {"users.dat", "top 15.ans", "my bulletins/top 15.txt"}, ""},
    // The user file was found under the name as it is: it is the sysop's.
    {"UserFileNameWithSpaces", {" users.dat ", "top15.ans", "top15.txt"}, ""},
    {"PlainBulletinEndsInASpace",
     {"users.dat", "top15.ans", "top15.txt "},
     "zelto: note: line 3 of zelto.cfg ends in a space; the plain bulletin was written as \"top15.txt \"\n"},
    {"AnsiBulletinStartsWithASpace",
     {"users.dat", " top15.ans", "top15.txt"},
     "zelto: note: line 2 of zelto.cfg starts with a space; the ANSI bulletin was written as \" top15.ans\"\n"},
    {"AnsiBulletinStartsAndEndsWithASpace",
     {"users.dat", " top15.ans  ", "top15.txt"},
     "zelto: note: line 2 of zelto.cfg starts and ends with a space; the ANSI bulletin was written as "
     "\" top15.ans  \"\n"},
    {"BothBulletins",
     {"users.dat", "top15.ans ", " top15.txt"},
     "zelto: note: line 2 of zelto.cfg ends in a space; the ANSI bulletin was written as \"top15.ans \"\n"
     "zelto: note: line 3 of zelto.cfg starts with a space; the plain bulletin was written as \" top15.txt\"\n"},
    {"APathOfOnlyASpace",
     {"users.dat", "top15.ans", " "},
     "zelto: note: line 3 of zelto.cfg starts and ends with a space; the plain bulletin was written as \" \"\n"},
    {"PlainBulletinOf79Characters", {"users.dat", "top15.ans", k79}, ""},
    {"PlainBulletinOf80Characters",
     {"users.dat", "top15.ans", k79 + "x"},
     "zelto: note: line 3 of zelto.cfg is longer than 79 characters; the plain bulletin was written as \"" + k79 +
         "\"\n"},
    // Cut, a space or not at the cut: the length is the mistake, and the
    // name says the rest.
    {"AnsiBulletinCutAfterASpace",
     {"users.dat", std::string(78, 'a') + " ansi", "top15.txt"},
     "zelto: note: line 2 of zelto.cfg is longer than 79 characters; the ANSI bulletin was written as \"" +
         std::string(78, 'a') + " \"\n"},
    // The path ends at its NUL: what comes after is never part of the name.
    {"SpaceAfterANul", {"users.dat", "top15.ans\0 "s, "top15.txt"}, ""},
    {"LongAfterANul", {"users.dat", "top15.ans", "top15.txt\0"s + std::string(90, 'x')}, ""},
    {"SpaceBeforeANul",
     {"users.dat", "top15.ans", "top15.txt \0rest"s},
     "zelto: note: line 3 of zelto.cfg ends in a space; the plain bulletin was written as \"top15.txt \"\n"},
    // Control bytes in the name are shown as in C, as in the failure's words.
    {"SpaceAndATab",
     {"users.dat", "top15.ans", "top\t15.txt "},
     "zelto: note: line 3 of zelto.cfg ends in a space; the plain bulletin was written as \"top\\t15.txt \"\n"},
    // One bulletin to standard output while the other goes to a file: a
    // line left empty, or a zelto.cfg that ends before it.
    {"PlainBulletinOnAnEmptyLine",
     {"users.dat", "top15.ans", ""},
     "zelto: note: line 3 of zelto.cfg is empty; the plain bulletin was written to standard output\n"},
    {"TwoLines",
     {"users.dat", "top15.ans", ""},
     "zelto: note: zelto.cfg has 2 lines, no line 3; the plain bulletin was written to standard output\n",
     2},
    {"AnsiBulletinOnAnEmptyLine",
     {"users.dat", "", "top15.txt"},
     "zelto: note: line 2 of zelto.cfg is empty; the ANSI bulletin was written to standard output\n"},
    // A folder separated as on Windows names one file of that whole name.
    {"BackslashInAPath",
     {"users.dat", "bulletins\\top15.ans", "top15.txt"},
     "zelto: note: line 2 of zelto.cfg has a \\, which is part of a name here, not a separator of folders (/); the "
     "ANSI bulletin was written as \"bulletins\\\\top15.ans\"\n"},
};

class Notes : public ::testing::TestWithParam<Case> {};

TEST_P(Notes, SayWhichLineAndWhatName) {
  const Case& c = GetParam();
  for (std::size_t i = 0; i < 3; ++i) gConfiguredLines[i] = Line(c.lines[i]);
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);
  *gLinesThere = c.there;
  char buffer[kExplanationCapacity];
  EXPECT_EQ(NoteLikelyMistakes(buffer), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Paths, Notes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zelto::testing
