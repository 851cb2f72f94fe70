// The failures a sysop meets, made for real: missing, unreadable and
// read-only files, folders where files should be, no free handle, a full
// disk, a closed standard output. Each row is one whole run of zelto in a
// scratch folder holding a small user file and a zelto.cfg.
//
// The suite runs as root in CI, and root ignores file modes: the rows about
// modes run the program as uid/gid 65534 (or as the user the suite runs as,
// when that is not root, for whom the modes count anyway).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_TESTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_TESTS_SANITIZED 1
#endif

namespace zelto::testing {
namespace {

#ifdef ZELTO_TESTS_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::string& SmallUsers() {
  static const std::string users = UserFile(kSmallTable);
  return users;
}

// What a row changes before the run; it may change the launch too, and it
// returns why the row cannot run here, or "" to go ahead.
struct Setting {
  const fs::path& folder;
  Launch& launch;
  std::vector<fs::path>& mounts;
};
using Setup = std::function<std::string(Setting&)>;

struct Row {
  const char* name;
  Setup setup;
  int status;
  std::string report;  // the whole of standard output
  std::set<std::string> left;  // the work files left behind
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::set<std::string> kAllWorkFiles(kWorkFileNames.begin(), kWorkFileNames.end());
const std::set<std::string> kNone;

void Mode(const fs::path& path, unsigned mode) {
  ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
}

// The user file and its folder open to anyone, for rows run unprivileged
// that must get past the census.
void OpenToAnyone(Setting& s) {
  Mode(s.folder, 0777);
  Mode(s.folder / "users.dat", 0666);
  s.launch.unprivileged = true;
}

void Configure(Setting& s, const std::string& users, const std::string& ansi, const std::string& plain) {
  WriteFile(s.folder / "zelto.cfg", Config(users, ansi, plain));
}

// A tmpfs at `where`; root only, and only where mounting is allowed.
std::string Mount(Setting& s, const fs::path& where, const char* options) {
  fs::create_directory(where);
  if (::geteuid() != 0) return "mounting a small tmpfs needs root";
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options) != 0)
    return std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
  s.mounts.push_back(where);
  Mode(where, 0777);
  return "";
}

const Row kRows[] = {
    // The configuration file.
    {"ConfigMissing", [](Setting& s) { fs::remove(s.folder / "zelto.cfg"); return ""; }, 2, Report(2, "0001:0101"), kNone},
    {"ConfigUnreadable", [](Setting& s) { Mode(s.folder / "zelto.cfg", 0); s.launch.unprivileged = true; return ""; },
     5, Report(5, "0001:0101"), kNone},
    {"ConfigIsAFolder",
     [](Setting& s) { fs::remove(s.folder / "zelto.cfg"); fs::create_directory(s.folder / "zelto.cfg"); return ""; },
     5, Report(5, "0001:0103"), kNone},
    {"NoHandleForConfig",
     // The loader needs a free descriptor to start the program at all; with
     // standard input closed it has fd 0, which the program then fills.
     // The sanitizer runtime itself cannot start with three descriptors.
     [](Setting& s) {
       if (kSanitized) return "the sanitizer runtime needs descriptors of its own at start-up; the ordinary build runs this row";
       s.launch.fileLimit = 3;
       s.launch.input = Input::kClosed;
       return "";
     },
     4,
     Report(4, "0001:0101"), kNone},
    // The user file.
    {"UserFileMissing", [](Setting& s) { fs::remove(s.folder / "users.dat"); return ""; }, 2, Report(2, "0002:0101"), kNone},
    // At the root a missing file has its folder: "/" always exists.
    {"UserFileMissingAtTheRoot",
     [](Setting& s) { Configure(s, "/zelto-test-no-such-users.dat", "ansi.txt", "plain.txt"); return ""; }, 2,
     Report(2, "0002:0101"), kNone},
    {"UserFileFolderMissing", [](Setting& s) { Configure(s, "nowhere/users.dat", "ansi.txt", "plain.txt"); return ""; },
     3, Report(3, "0002:0101"), kNone},
    {"UserFilePathThroughAFile",
     [](Setting& s) { Configure(s, "users.dat/users.dat", "ansi.txt", "plain.txt"); return ""; }, 3,
     Report(3, "0002:0101"), kNone},
    {"UserFileSymlinkLoop",
     [](Setting& s) {
       fs::create_symlink("loop.dat", s.folder / "loop.dat");
       Configure(s, "loop.dat", "ansi.txt", "plain.txt");
       return "";
     },
     3, Report(3, "0002:0101"), kNone},
    {"UserFileUnreadable", [](Setting& s) { Mode(s.folder / "users.dat", 0); s.launch.unprivileged = true; return ""; },
     5, Report(5, "0002:0101"), kNone},
    {"UserFileReadOnly", [](Setting& s) { Mode(s.folder / "users.dat", 0444); s.launch.unprivileged = true; return ""; },
     5, Report(5, "0002:0101"), kNone},
    {"UserFileIsAFolder",
     [](Setting& s) { fs::remove(s.folder / "users.dat"); fs::create_directory(s.folder / "users.dat"); return ""; },
     5, Report(5, "0002:0101"), kNone},
    {"UserFileEmpty", [](Setting& s) { WriteFile(s.folder / "users.dat", ""); return ""; }, 100, Report(100, "0002:0103"), kNone},
    {"UserFileOneRecord", [](Setting& s) { WriteFile(s.folder / "users.dat", SmallUsers().substr(0, 1567)); return ""; },
     100, Report(100, "0002:0103"), kNone},
    {"UserFileEndsInARecord",
     [](Setting& s) { WriteFile(s.folder / "users.dat", SmallUsers() + std::string(1000, 'x')); return ""; }, 100,
     Report(100, "0002:0103"), kNone},
    {"UserFileFromClosedStandardInput",
     [](Setting& s) { Configure(s, "", "ansi.txt", "plain.txt"); s.launch.input = Input::kClosed; return ""; }, 103,
     Report(103, "0002:0101"), kNone},
    {"UserFileFromEmptyStandardInput", [](Setting& s) { Configure(s, "", "ansi.txt", "plain.txt"); return ""; }, 100,
     Report(100, "0002:0103"), kNone},
    // The work files.
    // Standard input, output and error, the folder's lock, the user file: the
    // first work file finds no handle.
    {"NoHandleForTheFirstWorkFile", [](Setting& s) { s.launch.fileLimit = 5; return ""; }, 4, Report(4, "0003:0102"), kNone},
    {"WorkFolderNotWritable",
     [](Setting& s) {
       OpenToAnyone(s);
       Mode(s.folder, 0555);
       return "";
     },
     5, Report(5, "0003:0102"), kNone},
    {"WorkFileIsAFolder", [](Setting& s) { fs::create_directory(s.folder / "ul.dat"); return ""; }, 5,
     Report(5, "0003:0102"), {"ul.dat"}},
    {"TotalsFileIsAFolder", [](Setting& s) { fs::create_directory(s.folder / "totalq.dat"); return ""; }, 5,
     Report(5, "000A:0102"),
     {"ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat"}},
    // A work file left read-only is replaced by a fresh one all the same: the
    // folder is the run's to write.
    {"ReadOnlyTopFileIsReplaced",
     [](Setting& s) {
       OpenToAnyone(s);
       WriteFile(s.folder / "top15q.dat", "");
       Mode(s.folder / "top15q.dat", 0444);
       return "";
     },
     0, "", kNone},
    {"WorkFilesOnAFullDisk",
     [](Setting& s) {
       // 2000 users make an "ul.dat" of 82000 bytes, more than the disk holds.
       fs::path disk = s.folder / "disk";
       if (std::string why = Mount(s, disk, "size=64k"); !why.empty()) return "it needs a small disk of its own: " + why;
       WriteFile(s.folder / "users.dat", RandomUserFile(2000, "realistic", 7));
       WriteFile(disk / "zelto.cfg", Config((s.folder / "users.dat").string(), "ansi.txt", "plain.txt"));
       s.launch.directory = disk;
       return std::string();
     },
     101, Report(101, "0003:0104"), {"ul.dat"}},
    // The bulletins.
    {"PlainBulletinFolderMissing", [](Setting& s) { Configure(s, "users.dat", "ansi.txt", "nowhere/plain.txt"); return ""; },
     3, Report(3, "000D:0102"), kAllWorkFiles},
    {"PlainBulletinPathThroughAFile",
     [](Setting& s) { Configure(s, "users.dat", "ansi.txt", "users.dat/plain.txt"); return ""; }, 3,
     Report(3, "000D:0102"), kAllWorkFiles},
    {"PlainBulletinALinkToItself",
     [](Setting& s) { fs::create_symlink("plain.txt", s.folder / "plain.txt"); return ""; }, 3,
     Report(3, "000D:0102"), kAllWorkFiles},
    {"PlainBulletinIsAFolder", [](Setting& s) { fs::create_directory(s.folder / "plain.txt"); return ""; }, 5,
     Report(5, "000D:0102"), kAllWorkFiles},
    {"AnsiBulletinIsAFolder", [](Setting& s) { fs::create_directory(s.folder / "ansi.txt"); return ""; }, 5,
     Report(5, "000E:0102"), kAllWorkFiles},
    {"AnsiBulletinFolderMissing", [](Setting& s) { Configure(s, "users.dat", "nowhere/ansi.txt", "plain.txt"); return ""; },
     3, Report(3, "000E:0102"), kAllWorkFiles},
    {"PlainBulletinReadOnly",
     [](Setting& s) {
       OpenToAnyone(s);
       WriteFile(s.folder / "plain.txt", "old bulletin\r\n");
       Mode(s.folder / "plain.txt", 0444);
       return "";
     },
     5, Report(5, "000D:0102"), kAllWorkFiles},
    {"PlainBulletinOnAFullDevice", [](Setting& s) { Configure(s, "users.dat", "ansi.txt", "/dev/full"); return ""; }, 101,
     Report(101, "000D:0104"), kAllWorkFiles},
    {"AnsiBulletinOnAFullDevice", [](Setting& s) { Configure(s, "users.dat", "/dev/full", "plain.txt"); return ""; }, 101,
     Report(101, "000E:0104"), kAllWorkFiles},
    {"PlainBulletinAFifoWithNoReader",
     [](Setting& s) {
       if (::mkfifo((s.folder / "plain.txt").c_str(), 0666) != 0) return std::string("mkfifo failed");
       return std::string();
     },
     152, Report(152, "000D:0102"), kAllWorkFiles},
    {"PlainBulletinOnAReadOnlyDisk",
     [](Setting& s) {
       if (std::string why = Mount(s, s.folder / "disk", "size=64k"); !why.empty())
         return "it needs a disk of its own: " + why;
       if (::mount(nullptr, (s.folder / "disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
         return std::string("cannot make the tmpfs read-only");
       Configure(s, "users.dat", "ansi.txt", "disk/plain.txt");
       return std::string();
     },
     150, Report(150, "000D:0102"), kAllWorkFiles},
    // Standard output.
    {"PlainBulletinToClosedStandardOutput",
     [](Setting& s) { Configure(s, "users.dat", "ansi.txt", ""); s.launch.output = Output::kClosed; return ""; }, 103, "",
     kAllWorkFiles},
    {"PlainBulletinToAPipeNobodyReads",
     // A broken pipe is the operating system's own number, EPIPE 32; the
     // report itself cannot reach anyone.
     [](Setting& s) { Configure(s, "users.dat", "ansi.txt", ""); s.launch.output = Output::kClosedPipe; return ""; }, 32,
     "", kAllWorkFiles},
    // A folder its user may enter and write in but not list, as a drop box:
    // it cannot be locked, and the run goes on without the lock.
    {"FolderNotListable",
     [](Setting& s) {
       OpenToAnyone(s);
       Mode(s.folder / "zelto.cfg", 0644);
       Mode(s.folder, 0333);
       return "";
     },
     0, "", kNone},
    // A shared folder (sticky, as /tmp is) where another user's run left
    // "top15q.dat": the run may not take that name away, and stops where it
    // would make the file anew, with the files before it kept.
    {"TopFileOfAnotherUserInASharedFolder",
     [](Setting& s) {
       if (::geteuid() != 0) return "it needs a file of another user's, which only root can make";
       OpenToAnyone(s);
       Mode(s.folder, 01777);
       WriteFile(s.folder / "top15q.dat", "");
       Mode(s.folder / "top15q.dat", 0666);
       return "";
     },
     5, Report(5, "000B:0202"), kAllWorkFiles},
    // The clean-up, through the failure seam: a work file gone before its
    // deletion.
    {"FirstWorkFileMissingAtCleanUp",
     [](Setting& s) { s.launch.program = ZELTO_FAULTY; s.launch.environment.push_back("ZELTO_FAULT=1:ENOENT:delete"); return ""; },
     2, Report(2, "000F:0107"), kAllWorkFiles},
    {"ThirdWorkFileMissingAtCleanUp",
     [](Setting& s) { s.launch.program = ZELTO_FAULTY; s.launch.environment.push_back("ZELTO_FAULT=3:ENOENT:delete"); return ""; },
     2, Report(2, "000F:0307"),
     {"post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"}},
};

class FailureTable : public ::testing::TestWithParam<Row> {};

TEST_P(FailureTable, StopsWithItsReport) {
  const Row& row = GetParam();
  Scratch scratch("table");
  WriteFile(scratch / "users.dat", SmallUsers());
  WriteFile(scratch / "zelto.cfg", Config("users.dat", "ansi.txt", "plain.txt"));
  Launch launch(ZELTO_BIN, scratch.path());
  std::vector<fs::path> mounts;
  Setting setting{scratch.path(), launch, mounts};
  std::string why = row.setup(setting);
  struct Unmount {
    std::vector<fs::path>& mounts;
    ~Unmount() {
      for (const fs::path& where : mounts) ::umount2(where.c_str(), MNT_DETACH);
    }
  } unmount{mounts};
  if (HasFatalFailure()) return;
  if (!why.empty()) GTEST_SKIP() << "row " << row.name << " cannot run here: " << why;

  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(row.status)) << ending.Describe();
  EXPECT_FALSE(ending.signalled) << "a closed output must not kill the run";
  EXPECT_EQ(ending.out, row.report);
  std::set<std::string> left;
  for (const std::string& name : Listing(launch.directory))
    if (kAllWorkFiles.count(name)) left.insert(name);
  EXPECT_EQ(left, row.left);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zelto::testing
