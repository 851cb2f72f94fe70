// A user file past 4 GiB, touched after 2038: what a 32-bit build meets on a
// board that has run for decades. Sparse, so that it costs no disk: the
// records after the real users are holes, read back as zeros.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

constexpr std::uint64_t kRecord = 1567;
// 2^32 + 1 MiB, rounded up to whole records.
constexpr std::uint64_t kRecords = ((std::uint64_t{1} << 32) + (1 << 20) + kRecord - 1) / kRecord;
// 2040-01-01 00:00:00 UTC.
constexpr std::int64_t kAfter2038 = 2208988800;

TEST(LargeUserFile, PastFourGibibytesAndDatedAfter2038GivesTheBulletinsOfItsFirstUsers) {
  static_assert(sizeof(off_t) == 8 && sizeof(time_t) == 8, "built without large files or 64-bit times");
  const std::string users = RandomUserFile(1100, "realistic", 21);

  Scratch small("small");
  WriteFile(small / "users.dat", users);
  WriteConfig(small.path(), "users.dat", "ansi.txt", "plain.txt");
  Ending smallRun = RunZelto(small.path());
  ASSERT_TRUE(smallRun.Exited(0)) << smallRun.Describe();

  Scratch large("large");
  WriteFile(large / "users.dat", users);
  WriteConfig(large.path(), "users.dat", "ansi.txt", "plain.txt");
  const std::string path = (large / "users.dat").string();
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kRecords * kRecord)), 0);
  const timespec times[2] = {{static_cast<time_t>(kAfter2038), 0}, {static_cast<time_t>(kAfter2038), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  // The user count stops at 1,024, so the holes after the 1,100 users rank
  // nowhere: the bulletins are those of the same users without them.
  Ending largeRun = RunZelto(large.path());
  ASSERT_TRUE(largeRun.Exited(0)) << largeRun.Describe();
  EXPECT_EQ(ReadFile(large / "plain.txt"), ReadFile(small / "plain.txt"));
  EXPECT_EQ(ReadFile(large / "ansi.txt"), ReadFile(small / "ansi.txt"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), kRecords * kRecord) << "the user file changed";
  EXPECT_EQ(static_cast<std::int64_t>(info.st_mtime), kAfter2038) << "the user file was touched";
}

// A user file of 2^32 + 100 bytes is no whole number of records; the words
// give its size as it is, which a size cut to 32 bits would give as 100.
TEST(LargeUserFile, ItsTrueSizeInTheWordsOfAPartialRecord) {
  constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + 100;
  static_assert(kSize % kRecord != 0);
  Scratch large("partial");
  WriteFile(large / "users.dat", RandomUserFile(20, "realistic", 5));
  WriteConfig(large.path(), "users.dat", "ansi.txt", "plain.txt");
  ASSERT_EQ(::truncate((large / "users.dat").c_str(), static_cast<off_t>(kSize)), 0);
  Ending run = RunZelto(large.path());
  EXPECT_TRUE(run.Exited(100)) << run.Describe();
  EXPECT_EQ(run.out, Report(100, "0002:0103"));
  EXPECT_EQ(run.err,
            "zelto: cannot read the user file \"users.dat\": it is 4294967396 bytes, not a whole number of "
            "1567-byte records\n");
}

}  // namespace
}  // namespace zelto::testing
