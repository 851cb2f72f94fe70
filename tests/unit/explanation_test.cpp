// The words of a failure for the causes that no whole run in the failure
// table reaches: a bulletin or work file that is the user file or
// zelto.cfg, a bulletin path naming a work file, a disk that took part of a
// write, and a path with bytes that must not break the line.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "support/fixtures.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

using platform::Op;

struct Case {
  const char* name;
  const char* lines[3];  // zelto.cfg: the user file, the ANSI bulletin, the plain bulletin
  platform::Outcome failure;
  Stage stage;
  int file;
  const char* words;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

ConfiguredLine Line(const std::string& text) {
  ConfiguredLine line;
  line.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) line.text[i] = text[i];
  return line;
}

const Case kCases[] = {
    {"PlainBulletinIsTheUserFile", {"users.dat", "top15.ans", "./users.dat"},
     {platform::kAccessDenied, Op::kCreate, platform::kCauseProtected}, Stage::kPlainBulletin, 1,
     "cannot create the plain bulletin \"./users.dat\": it is the user file \"users.dat\"; zelto never writes it"},
    {"AnsiBulletinIsTheConfiguration", {"users.dat", "zelto.cfg", "top15.txt"},
     {platform::kAccessDenied, Op::kCreate, platform::kCauseProtected}, Stage::kAnsiBulletin, 1,
     "cannot create the ANSI bulletin \"zelto.cfg\": it is zelto.cfg; zelto never writes it"},
    {"UserFileNamedAsAWorkFile", {"ul.dat", "top15.ans", "top15.txt"},
     {platform::kAccessDenied, Op::kCreate, platform::kCauseProtected}, Stage::kUploadExtraction, 1,
     "cannot create the work file \"ul.dat\": it is the user file \"ul.dat\"; zelto never writes it"},
    {"UserFileDeletedAsAWorkFile", {"top15q.dat", "top15.ans", "top15.txt"},
     {platform::kAccessDenied, Op::kDelete, platform::kCauseProtected}, Stage::kCleanUp, 8,
     "cannot delete the work file \"top15q.dat\": it is the user file \"top15q.dat\"; zelto never deletes it"},
    {"PlainBulletinNamesAWorkFile", {"users.dat", "top15.ans", "ul.dat"},
     {platform::kAccessDenied, Op::kCreate, platform::kCauseWorkFileName}, Stage::kPlainBulletin, 1,
     "cannot create the plain bulletin \"ul.dat\": it names a work file of zelto's, which the run deletes at its end"},
    {"TotalsOnAFullDisk", {"users.dat", "top15.ans", "top15.txt"},
     {platform::kShortWrite, Op::kWrite, platform::kCauseShortWrite}, Stage::kTotals, 1,
     "cannot write the work file \"totalq.dat\": the disk took only part of a write; it is full"},
    {"PathOfQuotesAndControlBytes", {"a\"b\\c\x1b\t", "top15.ans", "top15.txt"},
     {platform::kFileNotFound, Op::kOpen, ENOENT}, Stage::kCensus, 1,
     "cannot open the user file \"a\\\"b\\\\c\\x1B\\t\": No such file or directory"},
};

class FailureWords : public ::testing::TestWithParam<Case> {};

TEST_P(FailureWords, SayWhatFailedAndWhy) {
  const Case& c = GetParam();
  Scratch scratch("words");
  for (const char* name : {"users.dat", "zelto.cfg", "ul.dat", "top15q.dat"}) WriteFile(scratch / name, name);
  CwdGuard inside(scratch.path());
  for (std::size_t i = 0; i < 3; ++i) gConfiguredLines[i] = Line(c.lines[i]);
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);
  char buffer[kExplanationCapacity];
  EXPECT_EQ(ExplainFailure(c.failure, c.stage, c.file, buffer), std::string("zelto: ") + c.words + "\n");
}

INSTANTIATE_TEST_SUITE_P(Causes, FailureWords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zelto::testing
