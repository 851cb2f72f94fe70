// The real pipeline against the slow reference, on seeded random user files:
// all eight work files, record by record, and the two bulletins byte for
// byte.
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oracle.hpp"
#include "ranking_support.hpp"

namespace zelto_test {
namespace {

// "realistic", "ties" and "extreme" are zelto-mkusers' own mixes; "names" is
// made here, as a table for zelto-mkusers, for what its mixes rarely give:
// names that differ only by case or a trailing space, length bytes above 36
// over short names, and uploads at both ends of the 32-bit range.
struct RandomCase {
  const char* mix;
  std::size_t count;
  std::uint64_t seed;
};

std::vector<TableUser> NamesMix(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  auto below = [&random](std::uint64_t n) { return random() % n; };
  static const char* const kNames[] = {"Bob",   "BOB",  "bob",   "Bob ",  "Bob  ",  "",  "Sysop",
                                       "SYSOP", " Bob", "Alice", "alice", "Alice ", "x", "X"};
  static const std::int64_t kUploads[] = {INT32_MIN, INT32_MAX, INT32_MAX - 1, -1, 0, 1, 2};
  std::vector<TableUser> users;
  for (std::size_t i = 0; i < count; ++i) {
    TableUser user;
    switch (below(5)) {
      case 0: {  // a long name: the store keeps 36 characters of it
        // One draw to a statement, so that every compiler makes the same
        // names; the letter first, as g++ has always drawn it.
        auto letter = static_cast<char>('a' + below(3));
        user.name = std::string(static_cast<std::size_t>(36 + below(30)), letter);
        user.name[36] = static_cast<char>('0' + below(10));
        break;
      }
      case 1:  // a short name under a length byte from 37 to 255
        user.name = kNames[below(std::size(kNames))];
        user.patches = "0=" + std::string(1, "23456789ABCDEF"[below(14)]) + "F";
        break;
      default: user.name = kNames[below(std::size(kNames))];
    }
    user.uploads = below(2) == 0 ? kUploads[below(std::size(kUploads))] : static_cast<std::int64_t>(below(7)) - 2;
    user.calls = below(4) == 0 ? 65535 : static_cast<std::int64_t>(below(4));
    user.posts = below(4) == 0 ? 65535 : static_cast<std::int64_t>(below(4));
    users.push_back(user);
  }
  return users;
}

std::vector<RandomCase> Cases() {
  std::vector<RandomCase> cases;
  // Around the edges that matter: no users, one, the fifteen of the top
  // table, the 1024 of the slot table, and well past it.
  const std::size_t small[] = {0, 1, 2, 15, 16, 17, 40};
  const std::size_t large[] = {1023, 1024, 1025, 5000};
  const std::uint64_t seeds[] = {11, 2026};
  for (const char* mix : {"realistic", "ties", "extreme", "names"}) {
    for (std::size_t count : small)
      for (std::uint64_t seed : seeds) cases.push_back({mix, count, seed});
    for (std::size_t count : large) cases.push_back({mix, count, 7});
  }
  return cases;
}

void PrintTo(const RandomCase& c, std::ostream* out) {
  *out << "--mix " << c.mix << " --random " << c.count << " --seed " << c.seed;
}

class Equivalence : public ::testing::TestWithParam<RandomCase> {};

TEST_P(Equivalence, WorkFilesAndBulletinsMatchTheLiteralStages) {
  const RandomCase& param = GetParam();
  Scratch dir;
  if (std::string(param.mix) == "names") MakeUserFileFromTable(dir, NamesMix(param.count, param.seed));
  else WriteFile(dir / "users.dat", RandomUserFile(param.count, param.mix, param.seed));
  std::optional<Bytes> userFile = ReadBytes(dir / "users.dat");
  ASSERT_TRUE(userFile.has_value());
  ASSERT_EQ(userFile->size(), (param.count + 2) * oracle::kUserRecordSize);

  const WorkFileSet actual = RunUntilCleanUp(dir);
  const oracle::WorkFiles expected = oracle::Run(*userFile);
  for (std::size_t i = 0; i < kWorkFileCount; ++i) {
    ASSERT_TRUE(actual[i].has_value()) << kWorkFileNames[i] << " is missing";
    EXPECT_TRUE(SameWorkFile(kWorkFileNames[i], expected[i], *actual[i], kWorkRecordSizes[i]))
        << "mix " << param.mix << ", " << param.count << " users, seed " << param.seed;
  }
  EXPECT_EQ(ReadBytes(dir / "plain.txt"), oracle::PlainBulletin(expected[7]));
  EXPECT_EQ(ReadBytes(dir / "ansi.txt"), oracle::AnsiBulletin(expected[7]));
}

std::string CaseName(const ::testing::TestParamInfo<RandomCase>& param) {
  return std::string(param.param.mix) + "_" + std::to_string(param.param.count) + "_seed" +
         std::to_string(param.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeded, Equivalence, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace zelto_test
