// A bulletin written in place (here one with a second name, a hard link, so
// that a new file could not be both): its complete copy is kept beside it
// until it holds all of it, the write is never cut by the ending signals,
// and the file written is checked as it is opened. A run is held at a call
// of its own (the failure seam's SIGSTOP) while the test changes the folder
// or ends the run there.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// A file's bytes, read as zelto reads its own copies: its last access time,
// zelto's mark of the copy, stays as it is.
std::string ReadLeavingItsAccessTime(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
  if (fd < 0) return "(cannot be opened)";
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

const std::string kYesterday = "yesterday's plain bulletin, longer than tonight's would ever be, to be cut\r\n";

// A board whose plain bulletin has a second name beside it.
class LinkedBulletin : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(board_ / "users.dat", UserFile(kSmallTable));
    WriteConfig(board_.path(), "users.dat", "ansi.txt", "plain.txt");
    WriteFile(board_ / "plain.txt", kYesterday);
    fs::create_hard_link(board_ / "plain.txt", board_ / "plain-link.txt");
  }

  // zelto-faulty in the board, stopped at the call that `fault` names
  // ("1:SIGSTOP:open:plain.txt"); the pid of the stopped run.
  pid_t StartHeld(const std::string& fault) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
      if (::chdir(board_.path().c_str()) != 0) ::_exit(126);
      std::string setting = "ZELTO_FAULT_CALL=" + fault;
      char path[] = "PATH=/usr/bin:/bin";
      char* environment[] = {setting.data(), path, nullptr};
      char program[] = ZELTO_FAULTY;
      char* arguments[] = {program, nullptr};
      ::execve(program, arguments, environment);
      ::_exit(127);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the run did not stop at " << fault;
    return pid;
  }

  // Goes on with the held run, or ends it with `signal`; its status as the
  // tests' Ending counts it.
  static int Finish(pid_t pid, int signal) {
    ::kill(pid, signal);
    if (signal != SIGCONT) ::kill(pid, SIGCONT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  Scratch board_{"in-place"};
};

TEST_F(LinkedBulletin, BothNamesShowTonightsAndNoCopyIsLeft) {
  Ending ending = Spawn({ZELTO_BIN, board_.path()});
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(board_ / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(board_ / "plain-link.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(fs::hard_link_count(board_ / "plain.txt"), 2u);
  EXPECT_EQ(Listing(board_.path()),
            (std::vector<std::string>{"ansi.txt", "plain-link.txt", "plain.txt", "users.dat", "zelto.cfg"}));
}

// The name checked before the write leads, when the run opens it, to the
// user file: the file opened is checked too, and the user file is left
// alone.
TEST_F(LinkedBulletin, NameTurnedIntoTheUserFileBeforeItsOpenIsRefused) {
  const pid_t pid = StartHeld("1:SIGSTOP:open:plain.txt");
  fs::remove(board_ / "plain.txt");
  fs::create_hard_link(board_ / "users.dat", board_ / "plain.txt");
  EXPECT_EQ(Finish(pid, SIGCONT), 5);
  EXPECT_EQ(ReadFile(board_ / "users.dat"), UserFile(kSmallTable));
  EXPECT_EQ(ReadFile(board_ / "plain-link.txt"), kYesterday);
}

// The ending signals wait for the copy into the bulletin: a SIGTERM at its
// first write ends the run only once the bulletin holds tonight's whole.
TEST_F(LinkedBulletin, SigtermDuringTheCopyComesAfterIt) {
  const pid_t pid = StartHeld("1:SIGSTOP:write:plain.txt");
  EXPECT_EQ(Finish(pid, SIGTERM), 1000 + SIGTERM);
  EXPECT_EQ(ReadFile(board_ / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(board_ / "plain-link.txt"), SmallTableBulletins().plain);
}

// A run killed outright in the middle of the copy leaves the bulletin as
// far as it got, and its complete copy beside it; the next run puts that
// copy in place before anything else, even one that fails soon after.
TEST_F(LinkedBulletin, KilledDuringTheCopyTheNextRunPutsTheCopyInPlace) {
  const pid_t pid = StartHeld("1:SIGSTOP:write:plain.txt");
  EXPECT_EQ(Finish(pid, SIGKILL), 1000 + SIGKILL);
  EXPECT_EQ(ReadLeavingItsAccessTime(board_ / ".plain.txt.zelto-whole"), SmallTableBulletins().plain);
  // Tonight's run stops at its first work file, a folder of that name.
  fs::remove(board_ / "ul.dat");
  fs::create_directory(board_ / "ul.dat");
  Ending next = Spawn({ZELTO_BIN, board_.path()});
  EXPECT_FALSE(next.Exited(0)) << next.Describe();
  EXPECT_EQ(ReadFile(board_ / "plain-link.txt"), SmallTableBulletins().plain);
  EXPECT_FALSE(fs::exists(board_ / ".plain.txt.zelto-whole"));
}

// A file the run leaves alone, saved anew while the run works (the BBS
// writes its user file aside and renames it over the old one, an editor
// saves zelto.cfg so): a bulletin path that names it is refused by what the
// path names now, not only by the file the run read.
struct SavedCase {
  const char* name;
  const char* plain;  // line 3 of zelto.cfg
  const char* saved;  // the file saved anew during the run
};
void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class SavedDuringTheRun : public LinkedBulletin, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedDuringTheRun, IsNotWrittenByABulletin) {
  const SavedCase& c = GetParam();
  WriteConfig(board_.path(), "users.dat", "ansi.txt", c.plain);
  // Held at the plain bulletin's stage, as it opens the top table.
  const pid_t pid = StartHeld("1:SIGSTOP:open:top15q.dat");
  const std::string saved = c.saved == std::string("users.dat") ? RandomUserFile(40, "realistic", 7)
                                                                : Config("users.dat", "ansi.txt", c.plain);
  WriteFile(board_ / "saved.new", saved);
  fs::rename(board_ / "saved.new", board_ / c.saved);
  EXPECT_EQ(Finish(pid, SIGCONT), 5);
  EXPECT_EQ(ReadFile(board_ / c.saved), saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedDuringTheRun,
                         ::testing::Values(SavedCase{"UserFile", "users.dat", "users.dat"},
                                           SavedCase{"UserFileSpeltAnotherWay", "./users.dat", "users.dat"},
                                           SavedCase{"Configuration", "zelto.cfg", "zelto.cfg"}),
                         [](const ::testing::TestParamInfo<SavedCase>& p) { return p.param.name; });

// The BBS adds a user while the census counts: the census counts the
// record it finds at the end, as each extraction reads it, so that the
// places and points are those of the file as it ends, every user in it.
TEST_F(LinkedBulletin, UserAddedWhileTheCensusCountsIsCounted) {
  const std::string grown = UserFile(std::string(kSmallTable) + "Zed\t1000\t20\t20\n");
  const std::string before = UserFile(kSmallTable);
  ASSERT_EQ(grown.substr(0, before.size()), before);
  Scratch oracle("census-oracle");
  WriteFile(oracle / "users.dat", grown);
  WriteConfig(oracle.path(), "users.dat", "ansi.txt", "plain.txt");
  ASSERT_TRUE(Spawn({ZELTO_BIN, oracle.path()}).Exited(0));
  // Held at the census's first read, after it looked at the file's size.
  const pid_t pid = StartHeld("1:SIGSTOP:read:users.dat");
  { std::ofstream(board_ / "users.dat", std::ios::binary | std::ios::app) << grown.substr(before.size()); }
  EXPECT_EQ(Finish(pid, SIGCONT), 0);
  EXPECT_EQ(ReadFile(board_ / "plain.txt"), ReadFile(oracle / "plain.txt"));
  EXPECT_EQ(ReadFile(board_ / "ansi.txt"), ReadFile(oracle / "ansi.txt"));
}

}  // namespace
}  // namespace zelto::testing
