// One run per folder, as a sysop meets it: a run started under `flock` by
// a nightly script that locked the folder (or zelto.cfg) itself, a run that
// finds another one holding the folder's lock and never letting go, one
// whose rival ends while it waits, and a folder its user may write in and
// enter but not list (0333). The lock is the folder's own, whatever path
// leads to it and whatever files it shares with another folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kWaiting =
    "zelto: waiting for another run in this folder, which holds its lock, to end; at most 60 seconds\n";
const std::string kYesterdayPlain = "yesterday's plain bulletin\r\n";
const std::string kYesterdayAnsi = "yesterday's ANSI bulletin\r\n";
const std::vector<std::string> kFinished = {"ansi.txt", "plain.txt", "users.dat", "zelto.cfg"};

// The two kinds of BBS folder.
struct Kind {
  const char* name;
  bool writeOnly;  // 0333, the run made as the unprivileged user
};
const Kind kReadable{"Readable", false};
const Kind kWriteOnly{"WriteOnly", true};
const Kind kKinds[] = {kReadable, kWriteOnly};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

void Mode(const fs::path& path, unsigned mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) throw std::runtime_error("chmod " + path.string());
}

// A BBS folder with the small user file and yesterday's bulletins. A
// write-only one is open to the unprivileged user that runs there (the
// user file is opened for reading and writing) and is shut (0333) only
// around the run, so that the test can look at it before and after.
class Board {
 public:
  explicit Board(const Kind& kind) : kind_(kind), scratch_("lock") {
    WriteFile(scratch_ / "users.dat", UserFile(kSmallTable));
    WriteConfig(scratch_.path(), "users.dat", "ansi.txt", "plain.txt");
    WriteFile(scratch_ / "plain.txt", kYesterdayPlain);
    WriteFile(scratch_ / "ansi.txt", kYesterdayAnsi);
    if (kind_.writeOnly) {
      Mode(scratch_ / "users.dat", 0666);
      Mode(scratch_ / "zelto.cfg", 0644);
      Mode(scratch_ / "plain.txt", 0666);
      Mode(scratch_ / "ansi.txt", 0666);
    }
  }
  const fs::path& path() const { return scratch_.path(); }
  fs::path operator/(const std::string& name) const { return scratch_ / name; }
  void Shut() const {
    if (kind_.writeOnly) Mode(scratch_.path(), 0333);
  }
  void Open() const { Mode(scratch_.path(), 0755); }
  Launch Run(const char* program) const {
    Launch launch(program, scratch_.path());
    launch.unprivileged = kind_.writeOnly;
    return launch;
  }

 private:
  const Kind& kind_;
  Scratch scratch_;
};

// An entry of a folder as a sysop would check that nothing touched it.
struct Entry {
  std::string name;
  std::string bytes;
  off_t size = 0;
  mode_t mode = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};

  bool operator==(const Entry& o) const {
    return name == o.name && bytes == o.bytes && size == o.size && mode == o.mode && inode == o.inode &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};
void PrintTo(const Entry& e, std::ostream* out) {
  *out << e.name << " (" << e.size << " bytes, mode " << std::oct << e.mode << std::dec << ", inode " << e.inode
       << ", modified " << e.modified.tv_sec << "." << e.modified.tv_nsec << ", changed " << e.changed.tv_sec << "."
       << e.changed.tv_nsec << ")";
}

// Every entry of `folder` in full, and the folder's own modification time,
// which any name made or removed in it moves, even one removed again.
std::vector<Entry> Contents(const fs::path& folder) {
  std::vector<Entry> entries;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) throw std::runtime_error("stat " + folder.string());
  Entry self;
  self.name = ".";
  self.modified = info.st_mtim;
  entries.push_back(self);
  for (const std::string& name : Listing(folder)) {
    if (::lstat((folder / name).c_str(), &info) != 0) throw std::runtime_error("lstat " + name);
    entries.push_back(
        {name, ReadFile(folder / name), info.st_size, info.st_mode, info.st_ino, info.st_mtim, info.st_ctim});
  }
  return entries;
}

// A rival run in `board` that has taken the folder's lock and is held there,
// stopped at its first open (zelto.cfg's), as a run stopped with Ctrl-Z or
// hanging on a dead share is: it holds the lock until it is let go of,
// killed, when the lock goes with it.
class Holder {
 public:
  Holder(const Board& board, const Kind& kind) : Holder(board.path(), kind.writeOnly) {}
  Holder(const fs::path& folder, bool unprivileged) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      if (unprivileged && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(126);
      char fault[] = "ZELTO_FAULT_CALL=1:SIGSTOP:open";
      char path[] = "PATH=/usr/bin:/bin";
      char* environment[] = {fault, path, nullptr};
      char program[] = ZELTO_FAULTY;
      char* arguments[] = {program, nullptr};
      ::execve(program, arguments, environment);
      ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status))
      throw std::runtime_error("the rival run did not stop holding the lock");
  }
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

void ExpectTonight(const Board& board) {
  EXPECT_EQ(Listing(board.path()), kFinished) << "work files or a bulletin's aside left";
  EXPECT_EQ(ReadFile(board / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(board / "ansi.txt"), SmallTableBulletins().ansi);
}

// A nightly script that guards the run with `flock -n` on the folder or on
// zelto.cfg: the run holds the lock through the descriptor it was given,
// without a word and without waiting.
struct Guard {
  const char* name;
  const Kind& kind;
  const char* locked;  // flock's argument
};
void PrintTo(const Guard& guard, std::ostream* out) { *out << guard.name; }

const Guard kGuards[] = {
    {"FolderLockedByTheScript", kReadable, "."},
    {"ConfigurationLockedByTheScript", kReadable, "zelto.cfg"},
    {"ConfigurationOfAWriteOnlyFolderLockedByTheScript", kWriteOnly, "zelto.cfg"},
};

class InheritedLock : public ::testing::TestWithParam<Guard> {};

TEST_P(InheritedLock, RunsToTheEndAtOnce) {
  const Guard& guard = GetParam();
  constexpr const char* kFlock = "/usr/bin/flock";
  if (::access(kFlock, X_OK) != 0) GTEST_SKIP() << kFlock << " is not installed";
  Board board(guard.kind);
  board.Shut();
  Launch launch = board.Run(kFlock);
  launch.arguments = {"-n", guard.locked, ZELTO_BIN};
  const auto start = Clock::now();
  Ending ending = Spawn(launch);
  const auto took = Clock::now() - start;
  board.Open();

  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(ending.err, "") << "it waited for the lock it was given";
  EXPECT_LT(took, std::chrono::seconds(10));
  ExpectTonight(board);
}

INSTANTIATE_TEST_SUITE_P(Scripts, InheritedLock, ::testing::ValuesIn(kGuards),
                         [](const ::testing::TestParamInfo<Guard>& p) { return std::string(p.param.name); });

class FolderLock : public ::testing::TestWithParam<Kind> {};

// A rival that never lets go: the run says at once that it waits, gives up
// after its patience (a second here) with 033, and has read and touched
// nothing.
TEST_P(FolderLock, HeldForEverGivesUpHavingTouchedNothing) {
  const Kind& kind = GetParam();
  Board board(kind);
  const std::vector<Entry> before = Contents(board.path());
  Scratch trace("lock-trace");
  fs::permissions(trace.path(), fs::perms::all);
  Launch launch = board.Run(ZELTO_FAULTY);
  launch.environment = {"ZELTO_FAULT_LOCK_SECONDS=1", "ZELTO_FAULT_TRACE=" + (trace / "calls").string()};
  board.Shut();
  Holder holder(board, kind);
  const auto start = Clock::now();
  Ending ending = Spawn(launch);
  const auto took = Clock::now() - start;
  board.Open();

  EXPECT_TRUE(ending.Exited(33)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(33, "0000:0101"));
  const std::size_t first = ending.err.find('\n');
  ASSERT_NE(first, std::string::npos) << ending.Describe();
  EXPECT_EQ(ending.err.substr(0, first + 1), kWaiting);
  const std::string second = ending.err.substr(first + 1);
  const std::string cannot = Explanation(
      "cannot lock the folder \"{folder}\": another run in it has held its lock for a minute; ", board.path());
  EXPECT_EQ(second.substr(0, cannot.size() - 1), cannot.substr(0, cannot.size() - 1)) << ending.Describe();
  EXPECT_TRUE(second.size() > cannot.size() && second.find('\n') == second.size() - 1) << "one line: " << second;
  EXPECT_GE(took, milliseconds(1000)) << "gave up before its patience ran out";
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(Contents(board.path()), before);
  // Nothing opened, read, made or removed: the run's only calls are its
  // tries of the lock, each finding it held, its pauses between them, the
  // words and the report (and the start and end of the process, and looks
  // at the standard streams the words go to).
  std::size_t words = 0;
  std::size_t tries = 0;
  std::istringstream calls(ReadFile(trace / "calls"));
  for (std::string call; std::getline(calls, call);) {
    if (call.rfind("lock-folder = ", 0) == 0 && call.rfind("lock-folder = 0", 0) != 0) {
      ++tries;
      continue;
    }
    const std::string name = call.substr(0, call.find(' '));
    for (const char* touching :
         {"open", "create", "create-aside", "read", "rename", "remove", "sync", "sync-folder", "list-folder"})
      EXPECT_NE(name, touching) << call;
    if (name != "write") continue;
    ++words;
    EXPECT_TRUE(call.rfind("write 1 ", 0) == 0 || call.rfind("write 2 ", 0) == 0) << call;
  }
  EXPECT_GE(words, 2u) << "no trace";
  EXPECT_GE(tries, 10u) << "asked again every tenth of a second";
}

// A rival that ends while the run waits: the run says that it waits, then
// takes the lock and makes tonight's bulletins.
TEST_P(FolderLock, HeldAWhileRunsWhenTheOtherLetsGo) {
  const Kind& kind = GetParam();
  Board board(kind);
  board.Shut();
  Ending ending;
  Clock::duration took{};
  {
    Holder holder(board, kind);
    std::jthread rival([&holder] {
      std::this_thread::sleep_for(milliseconds(300));
      holder.Release();
    });
    const auto start = Clock::now();
    ending = Spawn(board.Run(ZELTO_BIN));
    took = Clock::now() - start;
  }
  board.Open();

  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(ending.err, kWaiting);
  EXPECT_GE(took, milliseconds(250)) << "ran while the other held the lock";
  EXPECT_LT(took, std::chrono::seconds(10));
  ExpectTonight(board);
}

TEST_P(FolderLock, FreeRunsWithNoWord) {
  Board board(GetParam());
  board.Shut();
  Ending ending = Spawn(board.Run(ZELTO_BIN));
  board.Open();
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(ending.err, "");
  ExpectTonight(board);
}

// The shipped program's patience, counted by its tries rather than timed:
// one try at once and one after each of 600 pauses of a tenth of a second,
// then it gives up with 033. It takes the whole minute.
TEST(ShippedFolderLock, GivesUpAfterAMinuteOfTries) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0) GTEST_SKIP() << strace << " is not installed";
  Board board(kReadable);
  const std::vector<Entry> before = Contents(board.path());
  Scratch trace("lock-strace");
  Holder holder(board, kReadable);
  Launch launch(strace, board.path());
  launch.arguments = {"-f", "-qq", "-e", "trace=flock", "-o", (trace / "calls").string(), ZELTO_BIN};
  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(33)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(33, "0000:0101"));
  EXPECT_EQ(ending.err.substr(0, kWaiting.size()), kWaiting);
  std::size_t tries = 0;
  std::istringstream calls(ReadFile(trace / "calls"));
  for (std::string call; std::getline(calls, call);)
    if (call.find("flock(") != std::string::npos && call.find("LOCK_EX|LOCK_NB") != std::string::npos) {
      EXPECT_TRUE(call.find("EAGAIN") != std::string::npos || call.find("EWOULDBLOCK") != std::string::npos) << call;
      ++tries;
    }
  EXPECT_EQ(tries, 601u);
  EXPECT_EQ(Contents(board.path()), before);
}

// A run killed outright leaves its lock's file behind; the lock itself went
// with the run, and the next night's run takes it at once, without a word.
TEST(FolderLockOfAKilledRun, IsTakenAtOnce) {
  Board board(kReadable);
  Holder(board, kReadable).Release();
  Ending ending = Spawn(board.Run(ZELTO_BIN));
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.err, "");
  ExpectTonight(board);
}

// A FIFO named zelto.cfg, which nothing writes: the run does not wait for
// a writer that never comes, and writes no bulletin.
TEST(ConfigurationFifo, DoesNotHoldTheRun) {
  Board board(kReadable);
  fs::remove(board / "zelto.cfg");
  ASSERT_EQ(::mkfifo((board / "zelto.cfg").c_str(), 0644), 0);
  Ending ending = Spawn(board.Run(ZELTO_BIN));
  EXPECT_FALSE(ending.hung) << "the run waited for a writer of zelto.cfg";
  EXPECT_FALSE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(board / "plain.txt"), kYesterdayPlain);
  EXPECT_EQ(ReadFile(board / "ansi.txt"), kYesterdayAnsi);
}

// The lock is the folder's: a rival holds it in `held`, and a run in
// `runIn` either waits for it (and gives up, its patience a second here) or
// runs at once.
struct Follows {
  const char* name;
  // Makes the second path or board; gives the folder the run starts in.
  fs::path (*prepare)(const Board& held, const fs::path& spare);
  bool waits;
};
void PrintTo(const Follows& c, std::ostream* out) { *out << c.name; }

const Follows kFollows[] = {
    // An editor that saves by rename gives zelto.cfg a new identity; the
    // folder is still the one that is locked.
    {"ZeltoCfgSavedByAnEditor",
     [](const Board& held, const fs::path&) {
       WriteFile(held / "zelto.cfg.new", ReadFile(held / "zelto.cfg"));
       fs::rename(held / "zelto.cfg.new", held / "zelto.cfg");
       return held.path();
     },
     true},
    // A second path to the same folder meets the same lock.
    {"AnotherPathToTheFolder",
     [](const Board& held, const fs::path& spare) {
       fs::create_directory_symlink(held.path(), spare / "board");
       return spare / "board";
     },
     true},
    // A second board whose zelto.cfg is a link of the first one's is a board
    // of its own.
    {"AnotherBoardSharingZeltoCfg",
     [](const Board& held, const fs::path& spare) {
       WriteFile(spare / "users.dat", UserFile(kSmallTable));
       fs::create_hard_link(held / "zelto.cfg", spare / "zelto.cfg");
       return spare;
     },
     false},
};

class LockFollowsTheFolder : public ::testing::TestWithParam<Follows> {};

TEST_P(LockFollowsTheFolder, NotAFileInIt) {
  const Follows& c = GetParam();
  Board board(kReadable);
  Scratch spare("lock-spare");
  Holder holder(board, kReadable);
  const fs::path folder = c.prepare(board, spare.path());
  const std::vector<std::string> before = Listing(board.path());
  Launch launch(ZELTO_FAULTY, folder);
  launch.environment = {"ZELTO_FAULT_LOCK_SECONDS=1"};
  Ending ending = Spawn(launch);
  if (c.waits) {
    EXPECT_TRUE(ending.Exited(33)) << ending.Describe();
    EXPECT_EQ(ending.err.substr(0, kWaiting.size()), kWaiting);
    EXPECT_EQ(Listing(board.path()), before) << "a run that gave up touched the folder";
  } else {
    EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
    EXPECT_EQ(ending.err, "");
  }
  holder.Release();
  // The lock leaves nothing in the folder it locks.
  EXPECT_EQ(Listing(board.path()), before);
}

// --check in a folder whose lock another run holds: no wait at all, the
// status and report a run gives after its minute, and nothing touched; and
// once the rival is gone, the lock is free again for the run.
TEST_P(FolderLock, CheckSaysAtOnceThatTheLockIsHeld) {
  const Kind& kind = GetParam();
  Board board(kind);
  const std::vector<Entry> before = Contents(board.path());
  Launch check = board.Run(ZELTO_BIN);
  check.arguments = {"--check"};
  board.Shut();
  Holder holder(board, kind);
  Ending ending = Spawn(check);
  board.Open();

  EXPECT_TRUE(ending.Exited(33)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(33, "0000:0101"));
  EXPECT_EQ(ending.err.find(kWaiting), std::string::npos) << "--check waited: " << ending.err;
  EXPECT_EQ(ending.err,
            Explanation("cannot lock the folder \"{folder}\": another run in it holds its lock now; a run waits a "
                        "minute for it at most, and then stops so",
                        board.path()) +
                "zelto: --check: tonight's run would stop so, with exit status 33; --check wrote nothing\n");
  EXPECT_EQ(Contents(board.path()), before);
  holder.Release();
  board.Shut();
  Ending free = Spawn(check);
  board.Open();
  EXPECT_TRUE(free.Exited(0)) << free.Describe();
  EXPECT_EQ(Contents(board.path()), before);
}

// The lock of a folder where no run has been yet is a file that the first
// run makes beside the other folders' locks: --check makes none, and finds
// the lock free.
TEST(FolderLockFile, CheckMakesNone) {
  const char* place = nullptr;
  for (const char* candidate : {"/run/lock", "/var/lock", "/tmp"})
    if (fs::is_directory(candidate)) {
      place = candidate;
      break;
    }
  ASSERT_NE(place, nullptr);
  Scratch board("lock-file");
  WriteFile(board / "users.dat", UserFile(kSmallTable));
  WriteConfig(board.path(), "users.dat", "ansi.txt", "plain.txt");
  struct stat folder {};
  ASSERT_EQ(::stat(board.path().c_str(), &folder), 0);
  char name[80];
  std::snprintf(name, sizeof name, "zelto-%016llx-%016llx", static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  const fs::path lock = fs::path(place) / name;
  fs::remove(lock);  // a folder of this identity that an earlier test ran in
  Launch check(ZELTO_BIN, board.path());
  check.arguments = {"--check"};
  Ending ending = Spawn(check);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_FALSE(fs::exists(lock)) << "--check made " << lock;
  ending = Spawn(Launch(ZELTO_BIN, board.path()));
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_TRUE(fs::exists(lock)) << "the run made no " << lock << ": the name is another";
  fs::remove(lock);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockFollowsTheFolder, ::testing::ValuesIn(kFollows),
                         [](const ::testing::TestParamInfo<Follows>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Folders, FolderLock, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelto::testing
