// A power cut just after a nightly run: what the run reported done must be
// on the disk. The BBS folder lives on an ext4 disk image of the test's own,
// mounted with a long journal commit interval so that nothing reaches the
// disk unless it is put there; the cut is the file system shut down without
// writing out its journal, and the reboot is mounting it again. Root only.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <linux/types.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#if __has_include(<linux/ext4.h>)
#include <linux/ext4.h>
#endif

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
#ifndef EXT4_GOING_FLAGS_NOLOGFLUSH
#define EXT4_GOING_FLAGS_NOLOGFLUSH 0x2
#endif

namespace zelto::testing {
namespace {

const std::string kYesterdayPlain = "yesterday's plain bulletin\r\n";
const std::string kYesterdayAnsi = "yesterday's ANSI bulletin\r\n";

std::string Installed(std::initializer_list<const char*> places) {
  for (const char* place : places)
    if (::access(place, X_OK) == 0) return place;
  return "";
}

// A 16 MiB ext4 image loop-mounted on a scratch folder, unmounted and
// removed however the test ends.
class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "it mounts a disk image of its own, which needs root";
    mkfs_ = Installed({"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"});
    mount_ = Installed({"/usr/bin/mount", "/bin/mount"});
    if (mkfs_.empty() || mount_.empty()) GTEST_SKIP() << "mkfs.ext4 or mount is not installed";
    WriteFile(image_, "");
    fs::resize_file(image_, 16u << 20);
    Launch make(mkfs_, scratch_.path());
    make.arguments = {"-q", "-F", image_.string()};
    if (Ending made = Spawn(make); !made.Exited(0)) GTEST_SKIP() << "mkfs.ext4 failed: " << made.Describe();
    fs::create_directory(disk_);
    if (std::string why = Mount(); !why.empty()) GTEST_SKIP() << "the image cannot be loop-mounted here: " << why;
    fs::create_directory(board_);
  }

  void TearDown() override { Unmount(); }

  std::string Mount() {
    Launch launch(mount_, scratch_.path());
    launch.arguments = {"-o", "loop,commit=60", image_.string(), disk_.string()};
    Ending ending = Spawn(launch);
    mounted_ = ending.Exited(0);
    return mounted_ ? "" : ending.Describe();
  }

  void Unmount() {
    if (mounted_ && ::umount2(disk_.c_str(), 0) != 0) ::umount2(disk_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

  // All that is written so far put on the disk, as yesterday's run and the
  // sysop's setting up left it long ago.
  void Settle() {
    int fd = ::open(disk_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::syncfs(fd), 0) << std::strerror(errno);
    ::close(fd);
  }

  // The power goes: the file system stops where it stands and its journal
  // keeps only what was committed. Then the machine comes back.
  void CutPower() {
    int fd = ::open(disk_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    __u32 flags = EXT4_GOING_FLAGS_NOLOGFLUSH;
    const int shut = ::ioctl(fd, EXT4_IOC_SHUTDOWN, &flags);
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(shut, 0) << "the file system cannot be shut down: " << std::strerror(error);
    ASSERT_EQ(::umount2(disk_.c_str(), 0), 0) << std::strerror(errno);
    mounted_ = false;
    ASSERT_EQ(Mount(), "");
  }

  Scratch scratch_{"power-cut"};
  fs::path image_ = scratch_ / "disk.img";
  fs::path disk_ = scratch_ / "disk";
  fs::path board_ = disk_ / "bbs";

 private:
  std::string mkfs_, mount_;
  bool mounted_ = false;
};

// A night's run, and what it leaves after the cut besides tonight's
// bulletins: a finished run nothing else; one stopped at its clean-up (a
// failing delete) its work files, but bulletins it had put on the disk.
struct Night {
  const char* name;
  const char* program;
  std::vector<std::string> environment;
  int status;
  std::string report;
  bool cleanedUp;
};
void PrintTo(const Night& night, std::ostream* out) { *out << night.name; }

const Night kNights[] = {
    {"FinishedRun", ZELTO_BIN, {}, 0, "", true},
    {"RunStoppedAtItsCleanUp", ZELTO_FAULTY, {CleanUpDeletionFails(1, "EIO")}, 162, Report(162, "000F:0107"), false},
};

class PowerCutAfter : public PowerCut, public ::testing::WithParamInterface<Night> {};

TEST_P(PowerCutAfter, TheRunLeavesTonightsBulletins) {
  const Night& night = GetParam();
  WriteFile(board_ / "users.dat", UserFile(kSmallTable));
  WriteConfig(board_, "users.dat", "ansi.txt", "plain.txt");
  WriteFile(board_ / "plain.txt", kYesterdayPlain);
  WriteFile(board_ / "ansi.txt", kYesterdayAnsi);
  ASSERT_NO_FATAL_FAILURE(Settle());
  Ending ending = Spawn({night.program, board_, night.environment});
  ASSERT_EQ(ending.status, night.status) << ending.Describe();
  EXPECT_EQ(ending.out, night.report);

  ASSERT_NO_FATAL_FAILURE(CutPower());

  EXPECT_EQ(ReadFile(board_ / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(board_ / "ansi.txt"), SmallTableBulletins().ansi);
  for (const std::string& name : Listing(board_))
    EXPECT_TRUE(name[0] != '.' && name.find(".zelto-") == std::string::npos) << name << " left";
  if (night.cleanedUp) {
    EXPECT_EQ(Listing(board_), (std::vector<std::string>{"ansi.txt", "plain.txt", "users.dat", "zelto.cfg"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Nights, PowerCutAfter, ::testing::ValuesIn(kNights),
                         [](const ::testing::TestParamInfo<Night>& p) { return std::string(p.param.name); });

// The cut is a real one: a bulletin replaced by a plain `mv`, with the new
// file put on disk or not, is yesterday's again after it, and a work file
// removed is back, unless the folder itself was put on disk.
class PowerCutUndoes : public PowerCut, public ::testing::WithParamInterface<bool> {};

TEST_P(PowerCutUndoes, ARenameAndARemovalNotPutOnDisk) {
  const bool newFileSynced = GetParam();
  WriteFile(board_ / "plain.txt", kYesterdayPlain);
  WriteFile(board_ / "ul.dat", "work\r\n");
  ASSERT_NO_FATAL_FAILURE(Settle());
  WriteFile(board_ / "tonight.txt", SmallTableBulletins().plain);
  if (newFileSynced) {
    int fd = ::open((board_ / "tonight.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  Launch move("/usr/bin/mv", board_);
  move.arguments = {"tonight.txt", "plain.txt"};
  Ending moved = Spawn(move);
  ASSERT_TRUE(moved.Exited(0)) << moved.Describe();
  fs::remove(board_ / "ul.dat");
  ASSERT_EQ(ReadFile(board_ / "plain.txt"), SmallTableBulletins().plain);

  ASSERT_NO_FATAL_FAILURE(CutPower());

  EXPECT_EQ(ReadFile(board_ / "plain.txt"), kYesterdayPlain) << "the rename outlived the cut";
  EXPECT_TRUE(Exists(board_ / "ul.dat")) << "the removal outlived the cut";
}

INSTANTIATE_TEST_SUITE_P(NewFile, PowerCutUndoes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Synced" : "NotSynced"; });

}  // namespace
}  // namespace zelto::testing
