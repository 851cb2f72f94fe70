// The kernel's link and file protections as a run meets them: zelto reads
// fs.protected_symlinks and fs.protected_regular and follows or refuses a
// bulletin's link, or its file, as the kernel would for the run's account.
// Each case sets the two levels for itself alone: the test process moves to
// a private mount namespace and binds a file of the wanted text over the
// setting in /proc/sys/fs, so that the machine's own stay as they are.
// Root only (the namespace, and files of other accounts); a case runs zelto
// as root or as the unprivileged user.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

const std::string kYesterday = "yesterday's bulletin\r\n";

// The settings as this process and its children read them, for one test.
class PrivateSettings {
 public:
  // Why the settings cannot be made private here, or "".
  std::string Enter() {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("private mounts: ") + std::strerror(errno);
    return "";
  }
  // `text` as the setting `name` of /proc/sys/fs reads; nullptr leaves it.
  std::string Set(const char* name, const char* text) {
    if (text == nullptr) return "";
    const fs::path file = values_ / name;
    WriteFile(file, text);
    const std::string setting = std::string("/proc/sys/fs/") + name;
    if (::mount(file.c_str(), setting.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return "bind " + setting + ": " + std::strerror(errno);
    bound_.push_back(setting);
    return "";
  }
  ~PrivateSettings() {
    for (const std::string& setting : bound_) ::umount2(setting.c_str(), MNT_DETACH);
  }

 private:
  Scratch values_{"protection-values"};
  std::vector<std::string> bound_;
};

// A bulletin met in a sticky folder that others may write: a link planted
// there (to a file elsewhere that anyone may write), or a file of its own.
struct Case {
  const char* name;
  const char* links;    // fs.protected_symlinks as read, nullptr: the machine's
  const char* regular;  // fs.protected_regular as read
  unsigned folderMode;
  unsigned folderOwner;
  bool link;  // the bulletin a link, else a regular file
  unsigned bulletinOwner;
  bool unprivileged;  // the run as uid and gid 65534
  int status;         // 0, or 5 with the setting named in the words
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr unsigned kRoot = 0;
constexpr unsigned kDaemon = 1;  // an account neither the run's nor the folder's

const Case kCases[] = {
    // A setting that reads as nothing is the protection Linux has by default.
    {"LinkOfAnotherAccountWithAnEmptySetting", "", "0\n", 01777, kRoot, true, kNobody, false, 5},
    {"LinkOfAnotherAccountAtLevelOne", "1\n", "0\n", 01777, kRoot, true, kNobody, false, 5},
    {"LinkOfAnotherAccountAtLevelZero", "0\n", "0\n", 01777, kRoot, true, kNobody, false, 0},
    // The folder's owner's links are followed by every account.
    {"LinkOfTheFoldersOwner", "1\n", "0\n", 01777, kNobody, true, kNobody, false, 0},
    // A folder that only its group may write is no shared folder for links.
    {"LinkOfAnotherAccountInAGroupWritableFolder", "1\n", "0\n", 01775, kRoot, true, kNobody, false, 0},
    {"LinkOfAThirdAccountForTheUnprivilegedRun", "1\n", "0\n", 01777, kRoot, true, kDaemon, true, 5},
    {"LinkOfAThirdAccountForTheUnprivilegedRunAtLevelZero", "0\n", "0\n", 01777, kRoot, true, kDaemon, true, 0},
    {"RootsLinkInRootsFolderForTheUnprivilegedRun", "1\n", "0\n", 01777, kRoot, true, kRoot, true, 0},
    {"FileOfAnotherAccountAtLevelOne", "1\n", "1\n", 01777, kRoot, false, kNobody, false, 5},
    {"FileOfAnotherAccountAtLevelZero", "1\n", "0\n", 01777, kRoot, false, kNobody, false, 0},
    {"FileOfAnotherAccountWithAnEmptySetting", "1\n", "", 01777, kRoot, false, kNobody, false, 5},
    // Level 2 protects files in a sticky folder that its group may write too.
    {"FileOfAnotherAccountInAGroupWritableFolderAtLevelTwo", "1\n", "2\n", 01775, kRoot, false, kNobody, false, 5},
    {"FileOfAnotherAccountInAGroupWritableFolderAtLevelOne", "1\n", "1\n", 01775, kRoot, false, kNobody, false, 0},
    {"FileOfTheFoldersOwnerAtLevelTwo", "1\n", "2\n", 01777, kNobody, false, kNobody, false, 0},
    {"FileOfAThirdAccountForTheUnprivilegedRun", "1\n", "1\n", 01777, kRoot, false, kDaemon, true, 5},
    {"RootsFileInRootsFolderForTheUnprivilegedRun", "1\n", "1\n", 01777, kRoot, false, kRoot, true, 0},
};

class KernelProtection : public ::testing::TestWithParam<Case> {};

TEST_P(KernelProtection, AsTheKernelWouldForTheRun) {
  const Case& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace and files of other accounts";
  PrivateSettings settings;
  if (std::string why = settings.Enter(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(settings.Set("protected_symlinks", c.links), "");
  ASSERT_EQ(settings.Set("protected_regular", c.regular), "");

  Scratch bbs("protection");
  ::chmod(bbs.path().c_str(), 0777);
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", "shared/plain.txt");
  ::chmod((bbs / "users.dat").c_str(), 0666);
  ::chmod((bbs / "zelto.cfg").c_str(), 0644);
  const fs::path shared = bbs / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  const fs::path bulletin = shared / "plain.txt";
  Scratch elsewhere("protection-target");
  ::chmod(elsewhere.path().c_str(), 0777);
  const fs::path target = c.link ? elsewhere / "plain.txt" : bulletin;
  WriteFile(target, kYesterday);
  ::chmod(target.c_str(), 0666);
  if (c.link) {
    ASSERT_EQ(::symlink(target.c_str(), bulletin.c_str()), 0);
  }
  ASSERT_EQ(::lchown(bulletin.c_str(), c.bulletinOwner, c.bulletinOwner), 0);

  Launch launch(ZELTO_BIN, bbs.path());
  launch.unprivileged = c.unprivileged;
  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(c.status)) << ending.Describe();
  if (c.status == 0) {
    EXPECT_EQ(ReadFile(target), SmallTableBulletins().plain);
  } else {
    EXPECT_EQ(ending.out, Report(c.status, "000D:0102"));
    const char* setting = c.link ? "fs.protected_symlinks" : "fs.protected_regular";
    EXPECT_NE(ending.err.find(setting), std::string::npos) << ending.err;
    EXPECT_EQ(ReadFile(target), kYesterday);
  }
  EXPECT_EQ(fs::is_symlink(bulletin), c.link);
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelProtection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// A chain of links is followed as far as the kernel follows one, forty
// links, and no further.
class LinkChain : public ::testing::TestWithParam<int> {};

TEST_P(LinkChain, IsFollowedAsFarAsTheKernelFollowsOne) {
  const int links = GetParam();
  Scratch bbs("chain");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", "plain.txt");
  // plain.txt -> link1 -> ... -> target.txt, `links` links in all.
  for (int i = 1; i <= links; ++i) {
    const std::string name = i == 1 ? "plain.txt" : "link" + std::to_string(i - 1);
    const std::string next = i == links ? "target.txt" : "link" + std::to_string(i);
    fs::create_symlink(next, bbs / name);
  }
  WriteFile(bbs / "target.txt", kYesterday);
  Ending ending = Spawn({ZELTO_BIN, bbs.path()});
  if (links <= 40) {
    EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
    EXPECT_EQ(ReadFile(bbs / "target.txt"), SmallTableBulletins().plain);
  } else {
    EXPECT_TRUE(ending.Exited(3)) << ending.Describe();
    EXPECT_EQ(ending.out, Report(3, "000D:0102"));
    EXPECT_EQ(ending.err, "zelto: cannot create the plain bulletin \"plain.txt\": Too many levels of symbolic links\n");
    EXPECT_EQ(ReadFile(bbs / "target.txt"), kYesterday);
  }
  EXPECT_TRUE(fs::is_symlink(bbs / "plain.txt"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LinkChain, ::testing::Values(1, 40, 41),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "Links"; });

}  // namespace
}  // namespace zelto::testing
