// Both bulletins of a whole run: byte for byte against the checked-in
// expected files of the golden fixture (made by make_expected.py beside
// them, from the table's drawings and not from our code), and by structure
// on random fixtures of every mix.
#include <gtest/gtest.h>

#include <string>

#include "bulletin_checks.hpp"

namespace {

using namespace zelto::testing;

// The exit details of one run and the bytes of both bulletins; a bulletin the run did not leave
// behind is an empty string here.
struct Bulletins {
  Ending run;
  std::string plain;
  std::string ansi;
};

// Expects users.dat in `dir` already, since only the configuration is written here. The existence
// tests let a run that stopped early come back with its status and output, for the caller to judge
// before looking at the bulletins.
Bulletins RunOn(const Scratch& dir) {
  WriteConfig(dir.path(), "users.dat", "ansi.ans", "plain.txt");
  Bulletins out;
  out.run = RunZelto(dir.path());
  if (Exists(dir / "plain.txt")) out.plain = ReadFile(dir / "plain.txt");
  if (Exists(dir / "ansi.ans")) out.ansi = ReadFile(dir / "ansi.ans");
  return out;
}

// Where two byte strings first differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  // Stops at the end of the shorter string, so when one is a prefix of the other its length is the
  // offset reported.
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "same";
  std::size_t line = 1;
  for (std::size_t i = 0; i < at && i < want.size(); ++i) line += want[i] == '\n' ? 1u : 0u;
  return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) + "), sizes " +
         std::to_string(got.size()) + " and " + std::to_string(want.size());
}

TEST(BulletinGolden, BothBulletinsByteForByte) {
  Scratch dir;
  MakeUsers(dir.path(), {"-o", "users.dat", kGoldenDir + "/users.tsv"});
  Bulletins made = RunOn(dir);
  ASSERT_EQ(made.run.status, 0) << made.run.out;
  const std::string plain = ReadFile(kGoldenDir + "/plain.expected");
  const std::string ansi = ReadFile(kGoldenDir + "/ansi.expected");
  // EXPECT_TRUE on the comparison keeps a failure to one position instead of a dump of both
  // bulletins.
  EXPECT_TRUE(made.plain == plain) << FirstDifference(made.plain, plain);
  EXPECT_TRUE(made.ansi == ansi) << FirstDifference(made.ansi, ansi);
  // The expected files themselves pass the structural checks.
  CheckPlainBulletin(plain);
  CheckAnsiBulletin(ansi, plain);
}

// Count and seed are text because they go straight onto the fixture maker's command line; the
// label becomes the test's name, so it must be unique and hold no spaces.
struct RandomCase {
  const char* label;
  const char* count;
  const char* seed;
  const char* mix;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.label; }

class BulletinStructure : public ::testing::TestWithParam<RandomCase> {};

TEST_P(BulletinStructure, EveryPieceInItsPlace) {
  const RandomCase& c = GetParam();
  Scratch dir;
  MakeUsers(dir.path(), {"--random", c.count, "--seed", c.seed, "--mix", c.mix, "-o", "users.dat"});
  Bulletins made = RunOn(dir);
  // A failed run ends the test here, before the checks could report missing bulletins as malformed
  // ones.
  ASSERT_EQ(made.run.status, 0) << made.run.out;
  EXPECT_EQ(made.run.out, "");
  CheckPlainBulletin(made.plain);
  CheckAnsiBulletin(made.ansi, made.plain);
}

// With 6 users or none, the checks still demand fifteen data rows, so empty slots must be drawn
// too. 1100 users go past the 1024 that the census counts.
INSTANTIATE_TEST_SUITE_P(Fixtures, BulletinStructure,
                         ::testing::Values(RandomCase{"Realistic40", "40", "1", "realistic"},
                                           RandomCase{"Realistic300", "300", "2", "realistic"},
                                           RandomCase{"FewerThanFifteen", "6", "3", "realistic"},
                                           RandomCase{"NoUsers", "0", "4", "realistic"},
                                           RandomCase{"Ties", "50", "5", "ties"},
                                           RandomCase{"Extreme1", "60", "6", "extreme"},
                                           RandomCase{"Extreme2", "200", "7", "extreme"},
                                           RandomCase{"Extreme3", "1100", "8", "extreme"}),
                         [](const ::testing::TestParamInfo<RandomCase>& p) { return p.param.label; });

}  // namespace
