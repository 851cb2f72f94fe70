// A nightly run among the other programs of a BBS: callers' nodes reading
// the bulletin while it is replaced, a second run started in the same folder,
// another program holding the user file under a lease, a shutdown's SIGTERM
// arriving at any moment.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// Yesterday's bulletin put in place whole, as a finished run leaves it.
void PutYesterday(const fs::path& bulletin, const std::string& bytes) {
  // Written beside the bulletin and renamed over it: a rename within one folder replaces the name
  // in one step, so a reader finds the old bytes or the new ones, not half a file.
  fs::path aside = bulletin.string() + ".test-new";
  WriteFile(aside, bytes);
  fs::rename(aside, bulletin);
}

// One thread reads the bulletin without pause while the main thread puts yesterday's back and runs
// zelto 40 times. A read counts as wrong if the file is absent, fails to read, or matches neither
// text in full.
TEST(ConcurrentRuns, ReadersSeeYesterdaysBulletinOrTonightsNeverAPart) {
  Scratch folder("readers");
  WriteFile(folder / "users.dat", RandomUserFile(1000, "realistic", 11));
  WriteConfig(folder.path(), "users.dat", "ansi.txt", "plain.txt");
  ASSERT_TRUE(Spawn({ZELTO_BIN, folder.path()}).Exited(0));
  // The same user file gives the same bulletin, so the first run's bytes serve as the measure for
  // later ones.
  const std::string tonight = ReadFile(folder / "plain.txt");
  const std::string yesterday = "yesterday's bulletin, shorter than tonight's\r\n";

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::atomic<long> wrong{0};
  // A plain string is enough: the reader alone writes it, and the main thread looks at it after
  // the join.
  std::string firstWrong;
  std::thread reader([&] {
    std::string bytes;
    char buffer[4096];
    while (!stop.load()) {
      // Runs are started from the other thread meanwhile, and O_CLOEXEC keeps this descriptor from
      // passing into them.
      int fd = ::open((folder / "plain.txt").c_str(), O_RDONLY | O_CLOEXEC);
      bytes.clear();
      ssize_t got = 0;
      // An open descriptor stays with the file it opened, so a replacement during the loop does
      // not mix two bulletins. The loop ends with 0 at the end of the file or -1 on an error.
      while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
      if (fd >= 0) ::close(fd);
      ++reads;
      if (fd < 0 || got < 0 || (bytes != tonight && bytes != yesterday)) {
        if (wrong++ == 0) firstWrong = fd < 0 ? std::string("no bulletin: ") + std::strerror(errno) : bytes;
      }
    }
  });
  constexpr int kRuns = 40;
  int failedRuns = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Without this each run would replace the bulletin with identical bytes, and a replacement
    // could not be seen.
    PutYesterday(folder / "plain.txt", yesterday);
    if (!Spawn({ZELTO_BIN, folder.path()}).Exited(0)) ++failedRuns;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(failedRuns, 0);
  EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads; the first: " << firstWrong.size() << " bytes";
  // Guards against a reader that hardly ran, which would make zero wrong reads mean nothing.
  EXPECT_GT(reads.load(), kRuns);
  std::printf("[ readers  ] %ld reads during %d replacements\n", reads.load(), kRuns);
}

TEST(ConcurrentRuns, TwoRunsInOneFolderTakeTurns) {
  Scratch folder("two-runs");
  WriteFile(folder / "users.dat", RandomUserFile(20000, "realistic", 3));
  WriteConfig(folder.path(), "users.dat", "ansi.txt", "plain.txt");
  ASSERT_TRUE(Spawn({ZELTO_BIN, folder.path()}).Exited(0));
  const std::string plain = ReadFile(folder / "plain.txt");
  const std::string ansi = ReadFile(folder / "ansi.txt");

  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    Ending endings[2];
    // Each thread fills its own element of endings, and both are read after the join, so no lock
    // is needed.
    std::thread second([&] { endings[1] = Spawn({ZELTO_BIN, folder.path()}); });
    endings[0] = Spawn({ZELTO_BIN, folder.path()});
    second.join();
    for (const Ending& ending : endings)
      EXPECT_TRUE(ending.Exited(0)) << "round " << round << ": " << ending.Describe();
    EXPECT_EQ(ReadFile(folder / "plain.txt"), plain) << "round " << round;
    EXPECT_EQ(ReadFile(folder / "ansi.txt"), ansi) << "round " << round;
    // The exact listing also fails on a work file or temporary file that either run left behind.
    EXPECT_EQ(Listing(folder.path()), (std::vector<std::string>{"ansi.txt", "plain.txt", "users.dat", "zelto.cfg"}));
  }
  std::printf("[ two runs ] %d rounds of two runs at once, 20000 users\n", kRounds);
}

TEST(ConcurrentRuns, UserFileUnderAnotherProgramsLeaseIsWaitedFor) {
  Scratch folder("lease");
  WriteFile(folder / "users.dat", UserFile(kSmallTable));
  WriteConfig(folder.path(), "users.dat", "ansi.txt", "plain.txt");
  // Another program holds a read lease, as a file server does for a client
  // that caches the file: the run's open asks it to let go (SIGIO, which ends
  // this holder) and waits until it has.
  int ready[2];
  // The pipe carries one byte from the holder, so the run starts after the lease has been granted
  // or refused.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    // Linux grants a read lease only on a descriptor opened read-only.
    int fd = ::open((folder / "users.dat").c_str(), O_RDONLY);
    char answer = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 'n';
  // The parent has closed its writing end, so if the holder dies without answering, this read
  // returns 0 and fails the test instead of blocking.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  if (answer != 'y') {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    GTEST_SKIP() << "this file system gives no leases";
  }
  Ending ending = Spawn({ZELTO_BIN, folder.path()});
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
}

// Sends SIGTERM after 1, 4, 7 and so on up to 40 milliseconds, 14 runs in all, to stop zelto at
// different stages. Whatever is left must be whole records, a whole bulletin and no hidden files.
TEST(ConcurrentRuns, SigtermAtAnyMomentLeavesWholeRecordsAndAWholeBulletin) {
  Scratch folder("sigterm");
  WriteFile(folder / "users.dat", RandomUserFile(20000, "realistic", 5));
  WriteConfig(folder.path(), "users.dat", "ansi.txt", "plain.txt");
  ASSERT_TRUE(Spawn({ZELTO_BIN, folder.path()}).Exited(0));
  const std::string tonight = ReadFile(folder / "plain.txt");
  const std::string yesterday = "yesterday's bulletin\r\n";
  // The record length of each work file, by which its size must divide: 820 bytes of ul.dat are 20
  // records of 41, while 830 would leave 10 bytes over.
  constexpr std::pair<const char*, std::size_t> kRecords[] = {
      {"ul.dat", 41},       {"call.dat", 41},     {"post.dat", 41},   {"ulqsort.dat", 45},
      {"calqsort.dat", 45}, {"posqsort.dat", 45}, {"totalq.dat", 53}, {"top15q.dat", 53}};
  int stopped = 0;
  for (int delay = 1; delay <= 40; delay += 3) {
    // Work files from the previous stopped run are removed, so that the sizes measured below
    // belong to this one.
    for (const auto& [name, length] : kRecords) fs::remove(folder / name);
    PutYesterday(folder / "plain.txt", yesterday);
    Launch launch(ZELTO_BIN, folder.path());
    std::thread killer;
    // The wait happens in a thread of its own, so the callback returns at once and Spawn can go on
    // to follow the child.
    launch.started = [&](pid_t pid) {
      killer = std::thread([pid, delay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGTERM);
      });
    };
    Ending ending = Spawn(launch);
    killer.join();
    // The run finished before the signal took effect, so its bulletin must be tonight's, and the
    // checks for a stopped run do not apply.
    if (ending.Exited(0)) {
      EXPECT_EQ(ReadFile(folder / "plain.txt"), tonight);
      continue;
    }
    ++stopped;
    // A death by signal is expected as 1000 plus its number, 1015 for SIGTERM on Linux, well clear
    // of the exit statuses 0 to 255.
    EXPECT_TRUE(ending.signalled && ending.status == 1000 + SIGTERM) << ending.Describe();
    EXPECT_EQ(ending.out, "");
    for (const auto& [name, length] : kRecords)
      if (Exists(folder / name)) {
        EXPECT_EQ(fs::file_size(folder / name) % length, 0u) << name << " after " << delay << " ms";
      }
    const std::string plain = ReadFile(folder / "plain.txt");
    // Either text is right, depending on whether the signal came before or after the bulletin was
    // replaced.
    EXPECT_TRUE(plain == yesterday || plain == tonight) << "after " << delay << " ms";
    for (const std::string& name : Listing(folder.path())) EXPECT_NE(name[0], '.') << name << " left";
  }
  // If all 14 runs finished first, the checks above were skipped and the test would have shown
  // nothing.
  EXPECT_GT(stopped, 0) << "no run was stopped on its way";
}

}  // namespace
}  // namespace zelto::testing
