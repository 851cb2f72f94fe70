// A bulletin in a folder the board shares with other accounts and programs:
// links followed only as the kernel would follow them for the run, a
// replaced bulletin that keeps who may read it (or is written where it is),
// descriptors named by path written as they are open, and files that killed
// runs left aside removed by the next night's run. The cases that need
// another account or the kernel's settings run as root, as CI does, and
// drop to the unprivileged user for the run itself where the case says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

const std::string kYesterday = "yesterday's bulletin\r\n";

bool Root() { return ::geteuid() == 0; }

// Debian's group "users", which is not the unprivileged user's own.
constexpr unsigned kUsers = 100;

ino_t Inode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct stat Stat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// A kernel setting of /proc/sys/fs, set for one test and put back after it.
class KernelSetting {
 public:
  KernelSetting(const char* name, const char* value) : path_(std::string("/proc/sys/fs/") + name) {
    std::ifstream in(path_);
    std::getline(in, before_);
    std::ofstream(path_) << value;
  }
  ~KernelSetting() { std::ofstream(path_) << before_; }
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;

 private:
  std::string path_;
  std::string before_;
};

// A BBS folder whose bulletins live in "shared/", a folder every account
// may write, as /tmp is: sticky, world-writable, owned by root.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(bbs_.path().c_str(), 0777);
    WriteFile(bbs_ / "users.dat", UserFile(kSmallTable));
    fs::create_directory(bbs_ / "shared");
    ::chmod((bbs_ / "shared").c_str(), 01777);
    WriteConfig(bbs_.path(), "users.dat", "shared/ansi.txt", "shared/plain.txt");
    for (const char* name : {"users.dat", "zelto.cfg"}) ::chmod((bbs_ / name).c_str(), 0644);
  }

  Ending Run(bool unprivileged = false, std::vector<std::string> environment = {}) {
    Launch launch(ZELTO_BIN, bbs_.path(), std::move(environment));
    launch.unprivileged = unprivileged;
    return Spawn(launch);
  }

  fs::path Shared(const char* name) const { return bbs_ / "shared" / name; }

  Scratch bbs_{"shared"};
};

// A link another account planted at a bulletin's name in the shared folder
// is not followed, as the kernel would not follow it for root either: the
// run stops at that bulletin's create, the link's target untouched, and
// says why.
TEST_F(SharedFolder, LinkOfAnotherAccountIsNotFollowed) {
  if (!Root()) GTEST_SKIP() << "needs root to plant another account's link and set fs.protected_symlinks";
  KernelSetting protection("protected_symlinks", "1");
  Scratch secret("shared-secret");
  ::chmod(secret.path().c_str(), 0700);
  WriteFile(secret / "shadow", "secret\n");
  ASSERT_EQ(::symlink((secret / "shadow").c_str(), Shared("ansi.txt").c_str()), 0);
  ASSERT_EQ(::lchown(Shared("ansi.txt").c_str(), kNobody, kNobody), 0);
  Ending ending = Run();
  EXPECT_TRUE(ending.Exited(5)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(5, "000E:0102"));
  EXPECT_NE(ending.err.find("fs.protected_symlinks"), std::string::npos) << ending.err;
  EXPECT_EQ(ReadFile(secret / "shadow"), "secret\n");
  EXPECT_TRUE(fs::is_symlink(Shared("ansi.txt")));
}

// Root's own link in the shared folder is followed, to the file it names.
TEST_F(SharedFolder, LinkOfTheRunsOwnAccountIsFollowed) {
  KernelSetting protection("protected_symlinks", "1");
  Scratch elsewhere("shared-elsewhere");
  WriteFile(elsewhere / "ansi.txt", kYesterday);
  ASSERT_EQ(::symlink((elsewhere / "ansi.txt").c_str(), Shared("ansi.txt").c_str()), 0);
  Ending ending = Run();
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(elsewhere / "ansi.txt"), SmallTableBulletins().ansi);
  EXPECT_TRUE(fs::is_symlink(Shared("ansi.txt")));
}

// Another account's bulletin in the shared folder is one the kernel would
// not let root write there: the run stops at its create and says why.
TEST_F(SharedFolder, FileOfAnotherAccountIsNotReplaced) {
  if (!Root()) GTEST_SKIP() << "needs root to give the bulletin to another account and set fs.protected_regular";
  KernelSetting protection("protected_regular", "1");
  WriteFile(Shared("plain.txt"), kYesterday);
  ASSERT_EQ(::chown(Shared("plain.txt").c_str(), kNobody, kNobody), 0);
  ::chmod(Shared("plain.txt").c_str(), 0666);
  Ending ending = Run();
  EXPECT_TRUE(ending.Exited(5)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(5, "000D:0102"));
  EXPECT_NE(ending.err.find("fs.protected_regular"), std::string::npos) << ending.err;
  EXPECT_EQ(ReadFile(Shared("plain.txt")), kYesterday);
}

// What a replaced bulletin keeps, case by case: set up by `prepare`, run
// as root or as the unprivileged user, and checked by `check` beside the
// bulletin being tonight's.
struct KeepCase {
  const char* name;
  std::function<void(const fs::path& bulletin)> prepare;
  bool unprivileged;
  bool writtenInPlace;  // the same file afterwards, not a new one renamed over it
  std::function<void(const fs::path& bulletin)> check;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class BulletinKeeps : public ::testing::TestWithParam<KeepCase> {
 protected:
  void SetUp() override {
    ::chmod(bbs_.path().c_str(), 0777);
    WriteFile(bbs_ / "users.dat", UserFile(kSmallTable));
    WriteConfig(bbs_.path(), "users.dat", "ansi.txt", "plain.txt");
    // The user file is opened for reading and writing, by whichever account runs.
    ::chmod((bbs_ / "users.dat").c_str(), 0666);
    ::chmod((bbs_ / "zelto.cfg").c_str(), 0644);
    WriteFile(bbs_ / "plain.txt", kYesterday);
  }
  Scratch bbs_{"keeps"};
};

TEST_P(BulletinKeeps, WhoMayReadIt) {
  const KeepCase& c = GetParam();
  if (!Root()) GTEST_SKIP() << "needs root to give files to other accounts";
  const fs::path bulletin = bbs_ / "plain.txt";
  c.prepare(bulletin);
  const ino_t before = Inode(bulletin);
  Launch launch(ZELTO_BIN, bbs_.path());
  launch.unprivileged = c.unprivileged;
  Ending ending = Spawn(launch);
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(bulletin), SmallTableBulletins().plain);
  EXPECT_EQ(Inode(bulletin) == before, c.writtenInPlace);
  for (const std::string& name : Listing(bbs_.path())) EXPECT_EQ(name.find(".zelto-"), std::string::npos) << name;
  c.check(bulletin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinKeeps,
    ::testing::Values(
        // Another member of the bulletin's group, which its callers' node
        // processes read it through: the run may not give the new file the
        // bulletin's owner, so it writes the bulletin where it is.
        KeepCase{"GroupOfAnotherOwner",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::chown(bulletin.c_str(), 0, kNobody), 0);
                   ::chmod(bulletin.c_str(), 0664);
                 },
                 true, true,
                 [](const fs::path& bulletin) {
                   const struct stat facts = Stat(bulletin);
                   EXPECT_EQ(facts.st_uid, 0u);
                   EXPECT_EQ(facts.st_gid, kNobody);
                   EXPECT_EQ(facts.st_mode & 07777, 0664u);
                 }},
        // An extended attribute: carried over to the new file.
        KeepCase{"ExtendedAttribute",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::setxattr(bulletin.c_str(), "user.board", "node 3", 6, 0), 0) << std::strerror(errno);
                 },
                 false, false,
                 [](const fs::path& bulletin) {
                   char value[16] = {};
                   EXPECT_EQ(::getxattr(bulletin.c_str(), "user.board", value, sizeof value), 6);
                   EXPECT_STREQ(value, "node 3");
                 }},
        // A second name elsewhere: both names show tonight's bulletin.
        KeepCase{"SecondHardLink",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::link(bulletin.c_str(), (bulletin.parent_path() / "other.txt").c_str()), 0);
                 },
                 false, true,
                 [](const fs::path& bulletin) {
                   EXPECT_EQ(ReadFile(bulletin.parent_path() / "other.txt"), SmallTableBulletins().plain);
                 }},
        // A folder that gives its new files an ACL another account may read
        // them by: tonight's bulletin is readable by whom yesterday's was,
        // and by nobody else.
        KeepCase{"FolderWithADefaultAcl",
                 [](const fs::path& bulletin) {
                   ::chmod(bulletin.c_str(), 0640);
                   const std::string command = "setfacl -d -m u:65534:r '" + bulletin.parent_path().string() + "'";
                   ASSERT_EQ(std::system(command.c_str()), 0) << command;
                 },
                 false, false,
                 [](const fs::path& bulletin) {
                   char acl[256];
                   EXPECT_LT(::getxattr(bulletin.c_str(), "system.posix_acl_access", acl, sizeof acl), 0)
                       << "tonight's bulletin has an ACL yesterday's did not";
                   EXPECT_EQ(Stat(bulletin).st_mode & 07777, 0640u);
                 }},
        // A group other than the owner's own: the new file is given both.
        KeepCase{"OwnerAndAnotherGroup",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::chown(bulletin.c_str(), kNobody, kUsers), 0);
                   ::chmod(bulletin.c_str(), 0640);
                 },
                 false, false,
                 [](const fs::path& bulletin) {
                   const struct stat facts = Stat(bulletin);
                   EXPECT_EQ(facts.st_uid, kNobody);
                   EXPECT_EQ(facts.st_gid, kUsers);
                 }},
        // The set-group-id bit, which root may give the new file with the rest.
        KeepCase{"SetIdBit",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::chown(bulletin.c_str(), kNobody, kUsers), 0);
                   ::chmod(bulletin.c_str(), 02754);
                 },
                 false, false,
                 [](const fs::path& bulletin) {
                   const struct stat facts = Stat(bulletin);
                   EXPECT_EQ(facts.st_mode & 07777, 02754u);
                   EXPECT_EQ(facts.st_gid, kUsers);
                 }},
        // A second name, and yesterday's longer than tonight's: nothing of
        // yesterday's is left after tonight's end.
        KeepCase{"SecondHardLinkLongerYesterday",
                 [](const fs::path& bulletin) {
                   WriteFile(bulletin, std::string(65814, 'y'));
                   ASSERT_EQ(::link(bulletin.c_str(), (bulletin.parent_path() / "other.txt").c_str()), 0);
                 },
                 false, true,
                 [](const fs::path& bulletin) {
                   EXPECT_EQ(ReadFile(bulletin.parent_path() / "other.txt"), SmallTableBulletins().plain);
                 }},
        // Owner, group and mode that the run may give: a new file, renamed
        // over the old one, with all three.
        KeepCase{"OwnerGroupAndMode",
                 [](const fs::path& bulletin) {
                   ASSERT_EQ(::chown(bulletin.c_str(), kNobody, kNobody), 0);
                   ::chmod(bulletin.c_str(), 0640);
                 },
                 false, false,
                 [](const fs::path& bulletin) {
                   const struct stat facts = Stat(bulletin);
                   EXPECT_EQ(facts.st_uid, kNobody);
                   EXPECT_EQ(facts.st_gid, kNobody);
                   EXPECT_EQ(facts.st_mode & 07777, 0640u);
                 }}),
    [](const ::testing::TestParamInfo<KeepCase>& p) { return p.param.name; });

// A bulletin that is a mount point of its own cannot be renamed over; it is
// written where it is, into the file mounted there.
TEST(BulletinMountPoint, IsWrittenWhereItIs) {
  if (!Root()) GTEST_SKIP() << "needs root to bind-mount a file";
  Scratch bbs("mounted");
  Scratch outside("mounted-outside");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", "plain.txt");
  WriteFile(bbs / "plain.txt", kYesterday);
  WriteFile(outside / "plain.txt", kYesterday);
  if (::mount((outside / "plain.txt").c_str(), (bbs / "plain.txt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "bind mount refused here: " << std::strerror(errno);
  Ending ending = Spawn({ZELTO_BIN, bbs.path()});
  const std::string shown = ReadFile(bbs / "plain.txt");
  ::umount((bbs / "plain.txt").c_str());
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(shown, SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(outside / "plain.txt"), SmallTableBulletins().plain);
}

// A file system that keeps no extended attributes (an old NFS share, for
// one) answers every question about them with ENOTSUP (EOPNOTSUPP to
// strace), made so here by strace for the shipped program: the bulletin
// has none to carry over, and is renamed over night after night, never
// written in place.
TEST(BulletinOnADiskWithoutAttributes, IsRenamedOver) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0) GTEST_SKIP() << strace << " is not installed";
  Scratch bbs("no-attributes");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", "plain.txt");
  WriteFile(bbs / "plain.txt", kYesterday);
  const ino_t before = Inode(bbs / "plain.txt");
  Launch launch(strace, bbs.path());
  launch.arguments = {"-f",     "-qq",
                      "-o",     "/dev/null",
                      "-e",     "trace=listxattr,flistxattr,getxattr,fgetxattr",
                      "-e",     "inject=listxattr,flistxattr,getxattr,fgetxattr:error=EOPNOTSUPP",
                      ZELTO_BIN};
  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(bbs / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_NE(Inode(bbs / "plain.txt"), before) << "written in place";
  EXPECT_EQ(Listing(bbs.path()), (std::vector<std::string>{"ansi.txt", "plain.txt", "users.dat", "zelto.cfg"}));
}

// A bulletin path that names a descriptor the run was given is written
// through that descriptor as it is open: appended to the log that standard
// output is, never reopened or emptied. One it was not given is refused.
// Standard output as the plain bulletin, however its name is spelt: the
// log that `zelto >> log.txt` appends to keeps its earlier lines.
class BulletinDescriptor : public ::testing::TestWithParam<const char*> {};

TEST_P(BulletinDescriptor, StandardOutputIsAppendedTo) {
  Scratch bbs("descriptor");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", GetParam());
  WriteFile(bbs / "log.txt", "last night's lines\n");
  const int log = ::open((bbs / "log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(log, 0);
  Launch launch(ZELTO_BIN, bbs.path());
  launch.output = Output::kDescriptor;
  launch.outputFd = log;
  Ending ending = Spawn(launch);
  ::close(log);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(bbs / "log.txt"), "last night's lines\n" + SmallTableBulletins().plain);
}

INSTANTIATE_TEST_SUITE_P(Spellings, BulletinDescriptor,
                         ::testing::Values("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/fd//1", "//dev/stdout",
                                           "/dev/fd/./1", "/proc/thread-self/fd/1", "/dev/../dev/stdout"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return "Case" + std::to_string(p.index);
                         });

// A name on the way to a descriptor that cannot be looked at stops the run:
// taken for a file's name, standard output's would have replaced the log.
TEST(BulletinDescriptor, NameThatCannotBeLookedAtStopsTheRun) {
  for (const char* fault : {"2:EIO:facts-at:/dev/stdout", "1:EIO:facts-at:/proc/self/fd/"}) {
    SCOPED_TRACE(fault);
    Scratch bbs("descriptor-eio");
    WriteFile(bbs / "users.dat", UserFile(kSmallTable));
    WriteConfig(bbs.path(), "users.dat", "ansi.txt", "/dev/stdout");
    WriteFile(bbs / "log.txt", "last night's lines\n");
    const ino_t before = Inode(bbs / "log.txt");
    const int log = ::open((bbs / "log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    Launch launch(ZELTO_FAULTY, bbs.path(), {std::string("ZELTO_FAULT_CALL=") + fault});
    launch.output = Output::kDescriptor;
    launch.outputFd = log;
    Ending ending = Spawn(launch);
    ::close(log);
    EXPECT_TRUE(ending.Exited(162)) << ending.Describe();
    EXPECT_EQ(Inode(bbs / "log.txt"), before);
    const std::string kept = ReadFile(bbs / "log.txt");
    EXPECT_EQ(kept.rfind("last night's lines\n", 0), 0u) << kept;
    EXPECT_EQ(kept.find("Top 15"), std::string::npos) << kept;
  }
}

// Other descriptors, named by path, as the run was given them or not.
struct DescriptorCase {
  const char* name;
  const char* plain;                  // line 3 of zelto.cfg
  std::function<void(Launch&)> give;  // what the run is given
  int status;
  std::function<void(const Ending&)> check;  // beside the status
};
void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class BulletinDescriptorGiven : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(BulletinDescriptorGiven, IsWrittenAsItIsOpen) {
  const DescriptorCase& c = GetParam();
  Scratch bbs("descriptor-given");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", c.plain);
  WriteFile(bbs / "input.txt", kYesterday);
  // Standard input open for reading and writing, as a terminal is.
  const int input = ::open((bbs / "input.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(input, 0);
  Launch launch(ZELTO_BIN, bbs.path());
  launch.input = Input::kDescriptor;
  launch.inputFd = input;
  c.give(launch);
  Ending ending = Spawn(launch);
  ::close(input);
  EXPECT_TRUE(ending.Exited(c.status)) << ending.Describe();
  c.check(ending);
  EXPECT_EQ(ReadFile(bbs / "input.txt"), kYesterday) << "standard input written";
  EXPECT_FALSE(Exists(bbs / "plain.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulletinDescriptorGiven,
    ::testing::Values(
        DescriptorCase{"StandardError", "/dev/stderr", [](Launch&) {}, 0,
                       [](const Ending& ending) {
                         EXPECT_EQ(ending.err, SmallTableBulletins().plain);
                         EXPECT_EQ(ending.out, "");
                       }},
        // Descriptor 5 a pipe, as a nightly script's `5>&1` gives it.
        DescriptorCase{"PipeGivenAsFive", "/proc/self/fd/5",
                       [](Launch& launch) {
                         launch.arguments = {"-c", "exec \"$0\" 5>&1", launch.program};
                         launch.program = "/bin/sh";
                       },
                       0, [](const Ending& ending) { EXPECT_EQ(ending.out, SmallTableBulletins().plain); }},
        DescriptorCase{"ClosedStandardOutput", "/dev/stdout", [](Launch& launch) { launch.output = Output::kClosed; },
                       103,
                       [](const Ending& ending) {
                         EXPECT_EQ(ending.err,
                                   "zelto: cannot create the plain bulletin \"/dev/stdout\": standard output was "
                                   "closed when zelto started\n");
                       }},
        // The folder of descriptors itself, no descriptor's name.
        DescriptorCase{"FolderOfDescriptors", "/dev/fd/", [](Launch&) {}, 5,
                       [](const Ending& ending) {
                         EXPECT_EQ(ending.out, Report(5, "000D:0102"));
                         EXPECT_EQ(ending.err,
                                   "zelto: cannot create the plain bulletin \"/dev/fd/\": Is a directory\n");
                       }}),
    [](const ::testing::TestParamInfo<DescriptorCase>& p) { return p.param.name; });

TEST(BulletinDescriptorNotGiven, IsRefused) {
  Scratch bbs("descriptor-not-given");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "/dev/fd/9", "plain.txt");
  Ending ending = Spawn({ZELTO_BIN, bbs.path()});
  EXPECT_TRUE(ending.Exited(103)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(103, "000E:0102"));
  EXPECT_EQ(ending.err,
            "zelto: cannot create the ANSI bulletin \"/dev/fd/9\": it names a descriptor that zelto was not given "
            "open\n");
}

// A file as a run of zelto makes it aside: its last access time is zelto's
// mark, which writes leave as it is.
void MarkAsZeltos(const fs::path& path) {
  const timespec times[2] = {{946684799, 123456789}, {0, UTIME_OMIT}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path.string());
}

// The sweep removes only what a run of zelto left: a file of the aside's
// name, made by zelto, of one name, the run's account's, not the user file
// or zelto.cfg, held by no run.
TEST(AsidesOfKilledRuns, AreRemovedByTheNextRunAndNothingElse) {
  Scratch bbs("asides");
  // The user file itself goes by an aside's name.
  const fs::path users = bbs / ".plain.txt.zelto-77777-0";
  WriteFile(users, UserFile(kSmallTable));
  WriteConfig(bbs.path(), ".plain.txt.zelto-77777-0", "ansi.txt", "plain.txt");
  WriteFile(bbs / "plain.txt", kYesterday);
  const fs::path killed = bbs / ".plain.txt.zelto-99999-0";
  const fs::path going = bbs / ".plain.txt.zelto-88888-1";
  const fs::path other = bbs / ".plain.txt.zelto-backup";
  const fs::path unmarked = bbs / ".plain.txt.zelto-66666-0";
  const fs::path linked = bbs / ".plain.txt.zelto-55555-0";
  const fs::path foreign = bbs / ".plain.txt.zelto-44444-0";
  // A sysop's copy, named by its year, and a link named as an aside.
  const fs::path dated = bbs / ".plain.txt.zelto-2026";
  const fs::path link = bbs / ".plain.txt.zelto-33333-0";
  const fs::path linked2 = bbs / "linked-aside";
  for (const fs::path& path : {killed, going, other, unmarked, foreign, dated, linked2})
    WriteFile(path, "part of a bulletin");
  fs::create_symlink("linked-aside", link);
  for (const fs::path& path : {dated, linked2}) MarkAsZeltos(path);
  fs::create_hard_link(users, linked);
  for (const fs::path& path : {killed, going, other, users, linked, foreign}) MarkAsZeltos(path);
  ASSERT_EQ(::chown(foreign.c_str(), kNobody, kNobody), 0);
  // Held as a run writing it holds it: locked by a process that is alive.
  const int held = ::open(going.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Ending ending = Spawn({ZELTO_BIN, bbs.path()});
  ::close(held);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(going)) << "an aside a run still holds";
  EXPECT_TRUE(fs::exists(other)) << "a name that is not one of a run's";
  EXPECT_TRUE(fs::exists(unmarked)) << "a file zelto did not make";
  EXPECT_EQ(ReadFile(users), UserFile(kSmallTable)) << "the user file";
  EXPECT_TRUE(fs::exists(linked)) << "a second name of the user file";
  EXPECT_TRUE(fs::exists(foreign)) << "another account's file";
  EXPECT_TRUE(fs::exists(dated)) << "a file named by a year";
  EXPECT_TRUE(fs::is_symlink(link)) << "a link of an aside's name";
  EXPECT_TRUE(fs::exists(linked2)) << "the file a link of an aside's name leads to";
  EXPECT_EQ(ReadFile(bbs / "plain.txt"), SmallTableBulletins().plain);
}

// A run as root gives its aside the bulletin's owner before the rename,
// so a root run killed then leaves an aside of that account's: the next
// root run knows it as its own by the bulletin's owner, and no other.
TEST(AsidesOfKilledRuns, OfAnotherAccountsBulletinAreKnownByItsOwner) {
  if (!Root()) GTEST_SKIP() << "needs root to give files to other accounts";
  Scratch bbs("asides-owner");
  WriteFile(bbs / "users.dat", UserFile(kSmallTable));
  WriteConfig(bbs.path(), "users.dat", "ansi.txt", "plain.txt");
  WriteFile(bbs / "plain.txt", kYesterday);
  constexpr uid_t kThird = 12345;
  ASSERT_EQ(::chown((bbs / "plain.txt").c_str(), kNobody, kNobody), 0);
  const fs::path killed = bbs / ".plain.txt.zelto-99999-0";
  const fs::path third = bbs / ".plain.txt.zelto-88888-0";
  // The ANSI bulletin's first night: no owner to know an aside by.
  const fs::path first = bbs / ".ansi.txt.zelto-77777-0";
  for (const fs::path& path : {killed, third, first}) {
    WriteFile(path, "part of a bulletin");
    MarkAsZeltos(path);
  }
  ASSERT_EQ(::chown(killed.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(third.c_str(), kThird, kThird), 0);
  ASSERT_EQ(::chown(first.c_str(), kNobody, kNobody), 0);
  Ending ending = Spawn({ZELTO_BIN, bbs.path()});
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_FALSE(fs::exists(killed)) << "the aside of a killed root run";
  EXPECT_TRUE(fs::exists(third)) << "a third account's file";
  EXPECT_TRUE(fs::exists(first)) << "another account's file beside a bulletin not there yet";
  struct stat info {};
  ASSERT_EQ(::stat((bbs / "plain.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(ReadFile(bbs / "plain.txt"), SmallTableBulletins().plain);
}

}  // namespace
}  // namespace zelto::testing
