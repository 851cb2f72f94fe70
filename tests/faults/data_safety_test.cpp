// What a nightly run must never do to the files around it: write or delete
// the user file or zelto.cfg under any name, write through a link planted at
// a work file's name, report success for bulletins it deleted itself, or
// leave yesterday's bulletin destroyed by a run that did not finish. Each row
// is one whole run in a scratch folder with a small user file; it checks
// what a sysop would: the watched files byte for byte with their size and
// times, the run's report, and the bulletins.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

const std::string& SmallUsers() {
  static const std::string users = UserFile(kSmallTable);
  return users;
}

const std::string kYesterdayPlain = "yesterday's plain bulletin\r\n";
const std::string kYesterdayAnsi = "yesterday's ANSI bulletin\r\n";

// A file as a sysop would check it: its bytes, size and modification time,
// or the link it is. (Its change time moves when a planted hard link to it
// is removed, as any removal of a name does; its data does not.)
struct Snapshot {
  bool exists = false;
  bool link = false;
  std::string bytes;  // or the link's target
  off_t size = 0;
  timespec modified{};
  ino_t inode = 0;

  bool operator==(const Snapshot& other) const {
    return exists == other.exists && link == other.link && bytes == other.bytes && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           inode == other.inode;
  }
};

Snapshot Take(const fs::path& path) {
  Snapshot shot;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return shot;
  shot.exists = true;
  shot.link = S_ISLNK(info.st_mode);
  shot.bytes = shot.link ? fs::read_symlink(path).string() : ReadFile(path);
  shot.size = info.st_size;
  shot.modified = info.st_mtim;
  shot.inode = info.st_ino;
  return shot;
}

struct Setting {
  const fs::path& folder;
  const fs::path& elsewhere;  // a folder beside the run's, as the rest of the system
  Launch& launch;
  std::vector<fs::path> watched;  // must keep every byte, size and time
  std::vector<fs::path> absent;   // must not exist after the run
  fs::path plain, ansi;           // where the bulletins finally land
  Disk disk;
};

struct Row {
  const char* name;
  std::function<std::string(Setting&)> setup;  // returns why the row cannot run here, or ""
  int status;                                  // 0: both bulletins tonight's whole; 1000 + N: ended by signal N
  std::string report;                          // the whole of standard output
  std::function<void(Setting&)> check;         // anything more the row looks at
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void Configure(Setting& s, const std::string& users, const std::string& ansi, const std::string& plain) {
  WriteFile(s.folder / "zelto.cfg", Config(users, ansi, plain));
}

void Watch(Setting& s, const fs::path& path) { s.watched.push_back(path); }

void Mode(const fs::path& path, unsigned mode) {
  ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
}

// The folder open to anyone, for rows run as an unprivileged user.
void Unprivileged(Setting& s) {
  Mode(s.folder, 0777);
  Mode(s.folder / "users.dat", 0666);
  Mode(s.folder / "zelto.cfg", 0644);
  Mode(s.folder / "plain.txt", 0666);
  Mode(s.folder / "ansi.txt", 0666);
  s.launch.unprivileged = true;
}

// A standard stream of the run opened for appending to the file `name` of
// its folder, as `zelto >> name` does.
std::string AppendStream(Setting& s, Output& stream, int& fd, const char* name) {
  stream = Output::kDescriptor;
  fd = ::open((s.folder / name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  return fd < 0 ? std::string(name) + " cannot be opened for appending" : "";
}

// A signal sent through the failure seam as a bulletin is closed, just
// before the bulletin written aside is put on disk: the run syncs only its
// bulletins, the plain one first.
std::string SignalAtBulletinClose(Setting& s, const char* signal, bool plain) {
  s.launch.program = ZELTO_FAULTY;
  s.launch.environment.push_back("ZELTO_FAULT_CALL=" + std::string(plain ? "1:" : "2:") + signal + ":sync");
  return "";
}

void ExpectWholeRecords(const fs::path& folder) {
  constexpr std::pair<const char*, std::size_t> kRecords[] = {
      {"ul.dat", 41},       {"call.dat", 41},     {"post.dat", 41},   {"ulqsort.dat", 45},
      {"calqsort.dat", 45}, {"posqsort.dat", 45}, {"totalq.dat", 53}, {"top15q.dat", 53}};
  for (const auto& [name, length] : kRecords)
    if (Exists(folder / name)) {
      EXPECT_EQ(fs::file_size(folder / name) % length, 0u) << name;
    }
}

const Row kRows[] = {
    // The user file and zelto.cfg are only ever read, whatever names them.
    {"PlainBulletinNamesTheUserFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "users.dat");
       return "";
     },
     5, Report(5, "000D:0102"), nullptr},
    {"AnsiBulletinNamesTheUserFileAnotherWay",
     [](Setting& s) {
       Configure(s, "users.dat", "./users.dat", "plain.txt");
       return "";
     },
     5, Report(5, "000E:0102"), nullptr},
    {"PlainBulletinIsALinkToTheUserFile",
     [](Setting& s) {
       fs::create_symlink("users.dat", s.folder / "top15.txt");
       Watch(s, s.folder / "top15.txt");
       Configure(s, "users.dat", "ansi.txt", "top15.txt");
       return "";
     },
     5, Report(5, "000D:0102"), nullptr},
    {"PlainBulletinNamesTheConfiguration",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "zelto.cfg");
       return "";
     },
     5, Report(5, "000D:0102"), nullptr},
    // `zelto >> users.dat`: neither the report nor the words go into it.
    {"StandardOutputIsTheUserFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "");
       return AppendStream(s, s.launch.output, s.launch.outputFd, "users.dat");
     },
     5, "", [](Setting& s) { ::close(s.launch.outputFd); }},
    {"StandardErrorIsTheConfiguration",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "users.dat");
       return AppendStream(s, s.launch.error, s.launch.errorFd, "zelto.cfg");
     },
     5, Report(5, "000D:0102"), [](Setting& s) { ::close(s.launch.errorFd); }},
    {"UserFileNamedLikeTheUploadWorkFile",
     [](Setting& s) {
       fs::rename(s.folder / "users.dat", s.folder / "ul.dat");
       s.watched = {s.folder / "ul.dat", s.folder / "zelto.cfg"};
       Configure(s, "ul.dat", "ansi.txt", "plain.txt");
       return "";
     },
     5, Report(5, "0003:0102"), nullptr},
    {"UserFileNamedLikeTheTopWorkFile",
     [](Setting& s) {
       fs::rename(s.folder / "users.dat", s.folder / "top15q.dat");
       s.watched = {s.folder / "top15q.dat", s.folder / "zelto.cfg"};
       Configure(s, "top15q.dat", "ansi.txt", "plain.txt");
       return "";
     },
     5, Report(5, "000B:0202"), nullptr},
    {"UserFileReachedThroughALinkAtAWorkFileName",
     [](Setting& s) {
       fs::create_symlink("users.dat", s.folder / "calqsort.dat");
       Watch(s, s.folder / "calqsort.dat");
       Configure(s, "calqsort.dat", "ansi.txt", "plain.txt");
       return "";
     },
     5, Report(5, "0008:0202"), nullptr},
    {"UserFileHardLinkedAtAWorkFileName",
     [](Setting& s) {
       fs::create_hard_link(s.folder / "users.dat", s.folder / "totalq.dat");
       Watch(s, s.folder / "totalq.dat");
       return "";
     },
     5, Report(5, "000A:0102"), nullptr},
    // A bulletin that names a work file would be deleted by the clean-up.
    {"PlainBulletinNamesAWorkFile",
     [](Setting& s) {
       Configure(s, "users.dat", "ansi.txt", "ul.dat");
       return "";
     },
     5, Report(5, "000D:0102"), nullptr},
    {"AnsiBulletinNamesTheTopWorkFileAnotherWay",
     [](Setting& s) {
       Configure(s, "users.dat", "./top15q.dat", "plain.txt");
       return "";
     },
     5, Report(5, "000E:0102"), nullptr},
    // Links planted at work files' names are removed, never written through.
    {"SymbolicLinkPlantedAtTheTotalsFile",
     [](Setting& s) {
       WriteFile(s.elsewhere / "passwd", "root:x:0:0::/root:/bin/sh\n");
       Watch(s, s.elsewhere / "passwd");
       fs::create_symlink(s.elsewhere / "passwd", s.folder / "totalq.dat");
       return "";
     },
     0, "", nullptr},
    {"HardLinkPlantedAtTheUploadFile",
     [](Setting& s) {
       WriteFile(s.elsewhere / "shadow", "root:*:19000::::::\n");
       fs::create_hard_link(s.elsewhere / "shadow", s.folder / "ul.dat");
       Watch(s, s.elsewhere / "shadow");
       return "";
     },
     0, "", nullptr},
    {"DanglingLinkPlantedAtTheCallFile",
     [](Setting& s) {
       fs::create_symlink(s.elsewhere / "made-by-the-run", s.folder / "call.dat");
       s.absent.push_back(s.elsewhere / "made-by-the-run");
       return "";
     },
     0, "", nullptr},
    // Bulletins replaced whole: links kept, modes and owners kept.
    {"PlainBulletinKeptAsALinkElsewhere",
     [](Setting& s) {
       WriteFile(s.elsewhere / "top15.txt", kYesterdayPlain);
       fs::remove(s.folder / "plain.txt");
       fs::create_symlink(s.elsewhere / "top15.txt", s.folder / "plain.txt");
       s.plain = s.elsewhere / "top15.txt";
       return "";
     },
     0, "",
     [](Setting& s) {
       EXPECT_TRUE(fs::is_symlink(s.folder / "plain.txt"));
       EXPECT_EQ(fs::read_symlink(s.folder / "plain.txt"), s.elsewhere / "top15.txt");
       EXPECT_EQ(Listing(s.elsewhere), std::vector<std::string>{"top15.txt"}) << "nothing left beside it";
     }},
    {"AnsiBulletinALinkInASubfolder",
     // A link's relative target counts from the link's own folder.
     [](Setting& s) {
       fs::create_directories(s.folder / "bulletins" / "real");
       WriteFile(s.folder / "bulletins" / "real" / "top15.ans", kYesterdayAnsi);
       fs::create_symlink("real/top15.ans", s.folder / "bulletins" / "top15.ans");
       Configure(s, "users.dat", "bulletins/top15.ans", "plain.txt");
       s.ansi = s.folder / "bulletins" / "real" / "top15.ans";
       return "";
     },
     0, "",
     [](Setting& s) {
       EXPECT_EQ(fs::read_symlink(s.folder / "bulletins" / "top15.ans"), "real/top15.ans");
       EXPECT_EQ(Listing(s.folder / "bulletins"), (std::vector<std::string>{"real", "top15.ans"}));
       EXPECT_EQ(Listing(s.folder / "bulletins" / "real"), std::vector<std::string>{"top15.ans"});
     }},
    {"ModeAndOwnerOfYesterdaysBulletinKept",
     [](Setting& s) {
       if (::geteuid() != 0) return "giving a file to another owner needs root";
       Mode(s.folder / "plain.txt", 0640);
       if (::chown((s.folder / "plain.txt").c_str(), kNobody, kNobody) != 0) return "chown failed";
       return "";
     },
     0, "",
     [](Setting& s) {
       struct stat info {};
       ASSERT_EQ(::stat((s.folder / "plain.txt").c_str(), &info), 0);
       EXPECT_EQ(info.st_mode & 07777, 0640u);
       EXPECT_EQ(info.st_uid, kNobody);
       EXPECT_EQ(info.st_gid, kNobody);
     }},
    {"NewBulletinGetsTheUsualMode",
     [](Setting& s) {
       fs::remove(s.folder / "plain.txt");
       return "";
     },
     0, "",
     [](Setting& s) {
       mode_t mask = ::umask(0);
       ::umask(mask);
       struct stat info {};
       ASSERT_EQ(::stat((s.folder / "plain.txt").c_str(), &info), 0);
       EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
     }},
    {"BulletinInAFolderTheRunMayNotWriteIsWrittenInPlace",
     [](Setting& s) {
       Unprivileged(s);
       fs::create_directory(s.folder / "pub");
       WriteFile(s.folder / "pub" / "plain.txt", kYesterdayPlain);
       Mode(s.folder / "pub" / "plain.txt", 0666);
       Mode(s.folder / "pub", 0555);
       Configure(s, "users.dat", "ansi.txt", "pub/plain.txt");
       s.plain = s.folder / "pub" / "plain.txt";
       return "";
     },
     0, "", nullptr},
    {"ReadOnlyBulletinStaysAsItWas",
     [](Setting& s) {
       Unprivileged(s);
       Mode(s.folder / "plain.txt", 0444);
       Watch(s, s.folder / "plain.txt");
       return "";
     },
     5, Report(5, "000D:0102"), nullptr},
    // Runs that stop inside the bulletin stage leave yesterday's bulletins.
    {"FileSizeLimitMetByThePlainBulletin",
     // Every work file of ten users is below 600 bytes, the bulletins above.
     [](Setting& s) {
       s.launch.fileSizeLimit = 1024;
       return "";
     },
     101, Report(101, "000D:0104"), nullptr},
    {"DiskFullForThePlainBulletin",
     [](Setting& s) {
       if (std::string why = s.disk.Mount(s.folder / "disk", "size=16k"); !why.empty())
         return "it needs a disk: " + why;
       WriteFile(s.folder / "disk" / "plain.txt", kYesterdayPlain);
       // The rest of the disk taken, so that nothing more fits.
       int fd = ::open((s.folder / "disk" / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
       char page[4096] = {};
       while (::write(fd, page, sizeof page) > 0) {
       }
       ::close(fd);
       Watch(s, s.folder / "disk" / "filler");
       Configure(s, "users.dat", "ansi.txt", "disk/plain.txt");
       s.plain = s.folder / "disk" / "plain.txt";
       return std::string();
     },
     101, Report(101, "000D:0104"),
     [](Setting& s) {
       EXPECT_EQ(Listing(s.folder / "disk"), (std::vector<std::string>{"filler", "plain.txt"}));
     }},
    {"SigtermBeforeThePlainBulletinIsClosed", [](Setting& s) { return SignalAtBulletinClose(s, "SIGTERM", true); },
     1000 + SIGTERM, "", [](Setting& s) { ExpectWholeRecords(s.folder); }},
    {"SighupBeforeTheAnsiBulletinIsClosed", [](Setting& s) { return SignalAtBulletinClose(s, "SIGHUP", false); },
     1000 + SIGHUP, "",
     [](Setting& s) {
       EXPECT_EQ(ReadFile(s.folder / "plain.txt"), SmallTableBulletins().plain) << "the plain one was done";
     }},
    {"KeyboardBreakBeforeThePlainBulletinIsClosed", [](Setting& s) { return SignalAtBulletinClose(s, "SIGINT", true); },
     255, "", nullptr},
    // A break leaves every record written before it on disk, whole: with
    // 2000 users the user file is read in twelve pieces a pass, so its 30th
    // read comes in the middle of the third pass, the calls', with
    // part of "call.dat" still in its buffer.
    {"KeyboardBreakInsideTheCallExtraction",
     [](Setting& s) {
       WriteFile(s.folder / "users.dat", RandomUserFile(2000, "realistic", 9));
       s.launch.program = ZELTO_FAULTY;
       s.launch.environment.push_back("ZELTO_FAULT_CALL=30:SIGINT:read:users.dat");
       return "";
     },
     255, "",
     [](Setting& s) {
       EXPECT_EQ(fs::file_size(s.folder / "ul.dat"), 2000u * 41);
       const auto calls = fs::file_size(s.folder / "call.dat");
       EXPECT_EQ(calls % 41, 0u) << "a partial record";
       EXPECT_GT(calls, 0u) << "the records before the break are not on disk";
       EXPECT_LT(calls, 2000u * 41) << "the break came after the pass";
       EXPECT_FALSE(fs::exists(s.folder / "post.dat"));
     }},
    // Signals ignored when the run starts stay ignored.
    {"HangupIgnoredUnderNohup",
     [](Setting& s) {
       s.launch.ignoredSignals = {SIGHUP};
       return SignalAtBulletinClose(s, "SIGHUP", true);
     },
     0, "", nullptr},
    {"KeyboardBreakIgnoredInABackgroundJob",
     [](Setting& s) {
       s.launch.ignoredSignals = {SIGINT};
       return SignalAtBulletinClose(s, "SIGINT", false);
     },
     0, "", nullptr},
};

class DataSafety : public ::testing::TestWithParam<Row> {};

TEST_P(DataSafety, LeavesWhatIsNotItsOwn) {
  const Row& row = GetParam();
  Scratch scratch("safety");
  Scratch elsewhere("safety-elsewhere");
  WriteFile(scratch / "users.dat", SmallUsers());
  WriteConfig(scratch.path(), "users.dat", "ansi.txt", "plain.txt");
  WriteFile(scratch / "plain.txt", kYesterdayPlain);
  WriteFile(scratch / "ansi.txt", kYesterdayAnsi);
  Launch launch(ZELTO_BIN, scratch.path());
  Setting s{scratch.path(),        elsewhere.path(),     launch, {scratch / "users.dat", scratch / "zelto.cfg"}, {},
            scratch / "plain.txt", scratch / "ansi.txt", {}};
  std::string why = row.setup(s);
  if (HasFatalFailure()) return;
  if (!why.empty()) GTEST_SKIP() << "row " << row.name << " cannot run here: " << why;
  const std::string yesterdayPlain = Exists(s.plain) ? ReadFile(s.plain) : "";
  const std::string yesterdayAnsi = Exists(s.ansi) ? ReadFile(s.ansi) : "";
  std::vector<Snapshot> before;
  for (const fs::path& path : s.watched) before.push_back(Take(path));

  Ending ending = Spawn(launch);

  EXPECT_EQ(ending.status, row.status) << ending.Describe();
  EXPECT_EQ(ending.out, row.report);
  for (std::size_t i = 0; i < s.watched.size(); ++i)
    EXPECT_TRUE(Take(s.watched[i]) == before[i]) << s.watched[i] << " changed";
  for (const fs::path& path : s.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  if (row.status == 0) {
    EXPECT_EQ(ReadFile(s.plain), SmallTableBulletins().plain);
    EXPECT_EQ(ReadFile(s.ansi), SmallTableBulletins().ansi);
    for (const char* name : kWorkFileNames) EXPECT_FALSE(Exists(scratch / name)) << name << " left";
  } else {
    // The ANSI bulletin comes after the plain one; a run that stopped at or
    // before a bulletin's close leaves yesterday's.
    const bool plainDone = row.report.rfind("Runtime error", 0) == 0 ? row.report.find("000E:") != std::string::npos
                                                                     : row.status == 1000 + SIGHUP;
    if (!plainDone && Exists(s.plain)) {
      EXPECT_EQ(ReadFile(s.plain), yesterdayPlain) << "plain bulletin";
    }
    if (Exists(s.ansi)) {
      EXPECT_EQ(ReadFile(s.ansi), yesterdayAnsi) << "ANSI bulletin";
    }
  }
  // Nothing written aside is left in the folder.
  for (const std::string& name : Listing(scratch.path())) EXPECT_NE(name[0], '.') << name << " left";
  if (row.check) row.check(s);
}

INSTANTIATE_TEST_SUITE_P(Rows, DataSafety, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zelto::testing
