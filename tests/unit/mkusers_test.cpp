// zelto-mkusers as someone types it: what is not a count of users is refused
// with words that say what to give and leaves the output file alone; a table
// whose tabs became spaces is told so; any count it takes is written in
// little memory; and a count, seed and mix give the bytes the tests and the
// benchmark are made from.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

constexpr std::uint64_t kRecord = 1567;

Ending RunMkusers(const Scratch& scratch, const std::vector<std::string>& arguments) {
  Launch launch(ZELTO_MKUSERS, scratch.path());
  launch.arguments = arguments;
  return Spawn(launch);
}

struct Refusal {
  const char* name;
  std::vector<std::string> arguments;  // after "-o users.dat"
  const char* words;                   // all of standard error
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

// Status 2 and the words, and the file of last time is still there as it was.
TEST_P(Refused, WithWordsAndStatusTwoAndNoFileTouched) {
  const Refusal& r = GetParam();
  Scratch scratch("mkusers");
  WriteFile(scratch / "users.dat", "last night's user file");
  std::vector<std::string> arguments = {"-o", "users.dat"};
  arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
  Ending ending = RunMkusers(scratch, arguments);
  EXPECT_TRUE(ending.Exited(2)) << ending.Describe();
  EXPECT_EQ(ending.err, r.words);
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(Listing(scratch.path()), std::vector<std::string>{"users.dat"});
  EXPECT_EQ(ReadFile(scratch / "users.dat"), "last night's user file");
}

#define NOT_A_COUNT "\": not a count; give 0 to 10000000 users, in digits\n"
#define TOO_MANY ": too many users; at most 10000000 (a 15.7 GB file)\n"

INSTANTIATE_TEST_SUITE_P(
    Arguments, Refused,
    ::testing::Values(
        Refusal{"Negative",
                {"--random", "-5"},
                "zelto-mkusers: --random -5: a count cannot be negative; give 0 to 10000000 users\n"},
        Refusal{"Word", {"--random", "many"}, "zelto-mkusers: --random \"many" NOT_A_COUNT},
        Refusal{"Empty", {"--random", ""}, "zelto-mkusers: --random \"" NOT_A_COUNT},
        Refusal{"Exponent", {"--random", "1e6"}, "zelto-mkusers: --random \"1e6" NOT_A_COUNT},
        Refusal{"Fraction", {"--random", "2.5"}, "zelto-mkusers: --random \"2.5" NOT_A_COUNT},
        Refusal{"Plus", {"--random", "+5"}, "zelto-mkusers: --random \"+5" NOT_A_COUNT},
        Refusal{"Space", {"--random", " 5"}, "zelto-mkusers: --random \" 5" NOT_A_COUNT},
        Refusal{"Grouped", {"--random", "1,000"}, "zelto-mkusers: --random \"1,000" NOT_A_COUNT},
        Refusal{"OneTooMany", {"--random", "10000001"}, "zelto-mkusers: --random 10000001" TOO_MANY},
        Refusal{"FarTooMany", {"--random", "99999999999"}, "zelto-mkusers: --random 99999999999" TOO_MANY},
        Refusal{"PastAnyInteger",
                {"--random", "99999999999999999999999"},
                "zelto-mkusers: --random 99999999999999999999999" TOO_MANY},
        Refusal{"NoCount", {"--random"}, "zelto-mkusers: missing value after --random\n"},
        Refusal{"UnknownMix",
                {"--random", "5", "--mix", "random"},
                "zelto-mkusers: --mix \"random\": not a mix; give realistic, ties or extreme\n"},
        Refusal{"UnknownMixOfNoUsers",
                {"--random", "0", "--mix", "Ties"},
                "zelto-mkusers: --mix \"Ties\": not a mix; give realistic, ties or extreme\n"},
        Refusal{"SeedNotANumber",
                {"--random", "5", "--seed", "x7"},
                "zelto-mkusers: --seed \"x7\" is not a whole number\n"},
        Refusal{"TableAndRandom",
                {"--random", "5", "users.tab"},
                "zelto-mkusers: a table (users.tab) and --random: give one of them\n"},
        Refusal{"MixWithoutRandom", {"--mix", "ties"}, "zelto-mkusers: --seed and --mix go with --random N\n"},
        Refusal{"UnknownOption", {"--count", "5"}, "zelto-mkusers: unknown option --count\n"}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// The largest count is taken: it gets as far as writing, which a full disk
// refuses at once.
TEST(Mkusers, TheLargestCountIsTaken) {
  Scratch scratch("mkusers");
  Ending ending = RunMkusers(scratch, {"--random", "10000000", "-o", "/dev/full"});
  EXPECT_TRUE(ending.Exited(2)) << ending.Describe();
  EXPECT_EQ(ending.err, "zelto-mkusers: write failed: No space left on device\n");
}

struct BadTable {
  const char* name;
  const char* table;
  const char* words;
};

void PrintTo(const BadTable& t, std::ostream* out) { *out << t.name; }

class TableRefused : public ::testing::TestWithParam<BadTable> {};

TEST_P(TableRefused, NamesTheLineAndTheTab) {
  const BadTable& t = GetParam();
  Scratch scratch("mkusers");
  WriteFile(scratch / "users.tab", t.table);
  Ending ending = RunMkusers(scratch, {"-o", "users.dat", "users.tab"});
  EXPECT_TRUE(ending.Exited(2)) << ending.Describe();
  EXPECT_EQ(ending.err, t.words);
  EXPECT_FALSE(Exists(scratch / "users.dat"));
  std::size_t start = 0;
  for (std::size_t end; (end = ending.err.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << ending.err.substr(start, end - start);
}

#define WANT "; want NAME TAB UPLOADS TAB CALLS TAB POSTS\n"
#define SPACES "zelto-mkusers: spaces do not separate fields: were the tabs turned into spaces?\n"

INSTANTIATE_TEST_SUITE_P(
    Lines, TableRefused,
    ::testing::Values(
        BadTable{"SpacesForTabs", "Night Owl 345 678 90\n", "zelto-mkusers: line 1: no tab" WANT SPACES},
        BadTable{"SpacesForTabsAfterGoodLines",
                 "# board\r\nNight Owl\t345\t678\t90\r\n\r\nLone Wolf    0    12    3\r\n",
                 "zelto-mkusers: line 4: no tab" WANT SPACES},
        BadTable{"SpacesForSomeTabs", "Night Owl\t345 678 90\n", "zelto-mkusers: line 1: only 1 tab" WANT SPACES},
        BadTable{"HeaderWithSpaces", "@header Sysop 1 2 3\n", "zelto-mkusers: line 1: no tab" WANT SPACES},
        BadTable{"OneFieldShort", "NightOwl\t345\t678\n", "zelto-mkusers: line 1: only 2 tabs" WANT},
        BadTable{"SpaceAfterANumber", "Night Owl\t345 \t678\t90\n",
                 "zelto-mkusers: line 1: UPLOADS \"345 \" is not a whole number\n"},
        BadTable{"TailTooLong", "@tail 1567\n",
                 "zelto-mkusers: line 1: @tail wants 0 to 1566, the bytes of a partial record\n"}),
    [](const ::testing::TestParamInfo<BadTable>& p) { return std::string(p.param.name); });

// A million users, a file of 1.5 GB, with the memory of a small program:
// the records go out as they are made. The hang guard bounds the time.
TEST(Mkusers, AMillionUsersInLittleMemory) {
  Scratch scratch("mkusers");
  Ending ending = RunMkusers(scratch, {"--random", "1000000", "--seed", "7", "-o", "/dev/null"});
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.err, "");
  rusage children{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
  const long peakKilobytes = children.ru_maxrss;  // of the largest child this test process waited for
  const double seconds = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                         static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
  RecordProperty("peak_kilobytes", std::to_string(peakKilobytes));
  RecordProperty("cpu_seconds", std::to_string(seconds));
  EXPECT_LT(peakKilobytes, 64 * 1024) << "the file is " << (1000000 + 2) * kRecord / 1024 << " KB";
}

// FNV-1a, 64 bits, over a whole file.
std::uint64_t Fingerprint(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t hash = 0xcbf29ce484222325u;
  std::vector<char> piece(1 << 20);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash ^= static_cast<unsigned char>(piece[static_cast<std::size_t>(i)]);
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

struct Made {
  const char* name;
  std::vector<std::string> arguments;
  std::uint64_t users;
  std::uint64_t fingerprint;
};

void PrintTo(const Made& m, std::ostream* out) { *out << m.name; }

class SameBytes : public ::testing::TestWithParam<Made> {};

// A count, seed and mix always give the same file; these are files the
// tests, the demo and the benchmark are made from, and a board of 100,000
// has handles numbered past 99.
TEST_P(SameBytes, ForTheSameArguments) {
  const Made& m = GetParam();
  Scratch scratch("mkusers");
  std::vector<std::string> arguments = m.arguments;
  arguments.insert(arguments.end(), {"-o", "users.dat"});
  Ending ending = RunMkusers(scratch, arguments);
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(fs::file_size(scratch / "users.dat"), (m.users + 2) * kRecord);
  EXPECT_EQ(Fingerprint(scratch / "users.dat"), m.fingerprint);
}

INSTANTIATE_TEST_SUITE_P(
    Random, SameBytes,
    ::testing::Values(Made{"Realistic100000", {"--random", "100000", "--seed", "1994"}, 100000, 0xac72c0cc22053b04u},
                      Made{"Demo", {"--random", "120", "--seed", "1994"}, 120, 0x0c33238ff7199006u},
                      Made{"Ties", {"--random", "1100", "--seed", "12", "--mix", "ties"}, 1100, 0x8b5c1eeff91398beu},
                      Made{
                          "Extreme", {"--random", "300", "--seed", "9", "--mix", "extreme"}, 300, 0xb28d99de61067469u}),
    [](const ::testing::TestParamInfo<Made>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelto::testing
