// The command line: --help and --version are answered without touching a
// file, in a BBS folder whose bulletins must stay exactly as they were;
// every other argument, such as the node number an event scheduler passes,
// leaves the run as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// Every file of a folder with its bytes and its modification time.
std::map<std::string, std::pair<std::string, long long>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, long long>> files;
  for (const std::string& name : Listing(folder)) {
    struct stat info {};
    EXPECT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
    files[name] = {ReadFile(folder / name), info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return files;
}

// A BBS folder after last night's run: its user file, zelto.cfg, and
// yesterday's bulletins.
void MakeBoard(const fs::path& folder) {
  WriteFile(folder / "users.dat", UserFile(kSmallTable));
  WriteConfig(folder, "users.dat", "top15.ans", "top15.txt");
  WriteFile(folder / "top15.ans", "yesterday's ANSI bulletin\r\n");
  WriteFile(folder / "top15.txt", "yesterday's plain bulletin\r\n");
}

struct Question {
  const char* name;
  std::vector<std::string> arguments;
  bool help;  // else the version
};

void PrintTo(const Question& q, std::ostream* out) { *out << q.name; }

class Questions : public ::testing::TestWithParam<Question> {};

TEST_P(Questions, AnsweredWithoutTouchingAFile) {
  const Question& q = GetParam();
  for (bool board : {true, false}) {
    SCOPED_TRACE(board ? "in a BBS folder" : "in a folder without zelto.cfg");
    Scratch scratch("arguments");
    if (board) MakeBoard(scratch.path());
    const auto before = Snapshot(scratch.path());
    Launch launch(ZELTO_BIN, scratch.path());
    launch.arguments = q.arguments;
    Ending ending = Spawn(launch);
    EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
    EXPECT_EQ(ending.err, "");
    if (q.help) {
      EXPECT_EQ(ending.out.rfind("Usage: zelto [--check | --help | --version]\n", 0), 0u) << ending.out;
      for (const char* needed : {"zelto.cfg", "line 1  the user file", "line 2  the ANSI bulletin",
                                 "line 3  the plain bulletin", "Exit status", "standard error", "man zelto"})
        EXPECT_NE(ending.out.find(needed), std::string::npos) << needed;
      std::size_t start = 0;
      for (std::size_t end; (end = ending.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << ending.out.substr(start, end - start);
    } else {
      EXPECT_EQ(ending.out, "zelto " ZELTO_VERSION "\n");
    }
    EXPECT_EQ(Snapshot(scratch.path()), before) << "a file changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, Questions,
                         ::testing::Values(Question{"Help", {"--help"}, true}, Question{"H", {"-h"}, true},
                                           Question{"Version", {"--version"}, false}, Question{"V", {"-V"}, false},
                                           Question{"VersionThenMore", {"--version", "--help", "3"}, false}),
                         [](const ::testing::TestParamInfo<Question>& q) { return std::string(q.param.name); });

// What a scheduler passes is ignored, a question after it too: the run is
// the run without arguments, and replaces both bulletins.
TEST(Arguments, OthersAreIgnored) {
  Scratch plain("arguments");
  MakeBoard(plain.path());
  ASSERT_TRUE(RunZelto(plain.path()).Exited(0));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"3"}, {"--node", "3"}, {"-x"}, {"3", "--help"}, {""}}) {
    Scratch scratch("arguments");
    MakeBoard(scratch.path());
    Launch launch(ZELTO_BIN, scratch.path());
    launch.arguments = arguments;
    Ending ending = Spawn(launch);
    EXPECT_TRUE(ending.Exited(0)) << arguments[0] << ": " << ending.Describe();
    EXPECT_EQ(ending.out, "");
    EXPECT_EQ(ending.err, "");
    EXPECT_EQ(ReadFile(scratch / "top15.txt"), ReadFile(plain / "top15.txt")) << arguments[0];
    EXPECT_EQ(ReadFile(scratch / "top15.ans"), ReadFile(plain / "top15.ans")) << arguments[0];
  }
}

// An answer that cannot be written is not a success.
TEST(Arguments, AnswerToAFullDiskFails) {
  Scratch scratch("arguments");
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const char* question : {"--help", "--version"}) {
    Launch launch(ZELTO_BIN, scratch.path());
    launch.arguments = {question};
    launch.output = Output::kDescriptor;
    launch.outputFd = full;
    EXPECT_TRUE(Spawn(launch).Exited(1)) << question;
  }
  ::close(full);
}

TEST(Arguments, MkusersVersion) {
  Scratch scratch("arguments");
  Launch launch(ZELTO_MKUSERS, scratch.path());
  launch.arguments = {"--version"};
  Ending ending = Spawn(launch);
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, "zelto-mkusers " ZELTO_VERSION "\n");
  EXPECT_TRUE(Listing(scratch.path()).empty());
}

}  // namespace
}  // namespace zelto::testing
