// The order of the system calls that replace a bulletin, as the trace of
// zelto-faulty shows them (ZELTO_FAULT_TRACE): each bulletin is written to
// a file of its own beside the old one, synced after its last write, and
// renamed over the old one only after that and before the run lets go of
// it, so that a crash at any moment leaves yesterday's bulletin or
// tonight's whole and no other run takes it for one abandoned;
// then its folder is put on disk, and after the clean-up the current
// folder, so that a power cut after the run's end undoes none of it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

struct Call {
  std::string name;
  std::vector<std::string> given;  // a path or a handle, and a second path for a rename
  std::string result;              // "0", an error, or "0 HANDLE"
};

std::vector<Call> Trace(const std::string& text) {
  std::vector<Call> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.rfind(" = ");
    std::istringstream words(line.substr(0, equals));
    Call call;
    words >> call.name;
    for (std::string word; words >> word;) call.given.push_back(word);
    call.result = line.substr(equals + 3);
    calls.push_back(call);
  }
  return calls;
}

// The first call at or after `from` named `name` and given `first`.
std::size_t Find(const std::vector<Call>& calls, std::size_t from, const std::string& name, const std::string& first) {
  for (std::size_t i = from; i < calls.size(); ++i)
    if (calls[i].name == name && !calls[i].given.empty() && calls[i].given[0] == first) return i;
  return calls.size();
}

// Where the bulletins are and what they were: new ones, yesterday's beside
// the user file or in a folder of their own, and one with a second name,
// which is copied into instead of renamed over.
struct Layout {
  const char* name;
  bool yesterday;
  std::string folder;  // "" or "NAME/", as the trace names the folder
  bool linked;         // the plain bulletin has a second name
};
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class ReplacementOrder : public ::testing::TestWithParam<Layout> {};

TEST_P(ReplacementOrder, SyncedAfterItsLastWriteAndBeforeItsRename) {
  const Layout& layout = GetParam();
  Scratch run("order");
  WriteFile(run / "users.dat", UserFile(kSmallTable));
  if (!layout.folder.empty()) fs::create_directory(run / layout.folder);
  WriteConfig(run.path(), "users.dat", layout.folder + "ansi.txt", layout.folder + "plain.txt");
  if (layout.yesterday)
    for (const char* bulletin : {"plain.txt", "ansi.txt"})
      WriteFile(run / (layout.folder + bulletin), "yesterday's\r\n");
  if (layout.linked) fs::create_hard_link(run / (layout.folder + "plain.txt"), run / "second-name.txt");
  Scratch trace("order-trace");
  Ending ending = Spawn({ZELTO_FAULTY, run.path(), {"ZELTO_FAULT_TRACE=" + (trace / "calls").string()}});
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  const std::vector<Call> calls = Trace(ReadFile(trace / "calls"));
  ASSERT_FALSE(calls.empty());
  const std::string folder = layout.folder.empty() ? "." : layout.folder;

  for (const std::string name : {"plain.txt", "ansi.txt"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = layout.folder + name;
    const bool copiedInto = layout.linked && name == "plain.txt";
    std::size_t created = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i)
      if ((calls[i].name == "create" || calls[i].name == "create-aside") &&
          calls[i].given[0].rfind(layout.folder + "." + name + ".zelto-", 0) == 0)
        created = i;
    ASSERT_LT(created, calls.size()) << "no file written aside";
    const std::string aside = calls[created].given[0];
    const std::string handle = calls[created].result.substr(2);
    std::size_t lastWrite = created;
    for (std::size_t i = created; i < calls.size() && !(calls[i].name == "close" && calls[i].given[0] == handle); ++i)
      if (calls[i].name == "write" && calls[i].given[0] == handle) lastWrite = i;
    EXPECT_GT(lastWrite, created) << "nothing written";
    const std::size_t synced = Find(calls, created, "sync", handle);
    const std::size_t closed = Find(calls, created, "close", handle);
    const std::size_t renamed = Find(calls, created, "rename", aside);
    ASSERT_LT(renamed, calls.size()) << "never renamed";
    EXPECT_EQ(calls[renamed].given.at(1), copiedInto ? layout.folder + "." + name + ".zelto-whole" : bulletin);
    EXPECT_GT(synced, lastWrite) << "synced before its last write";
    EXPECT_LT(synced, renamed) << "renamed before it was on disk";
    // Held by the run until it is in place, so that no other run's sweep
    // takes it for one abandoned.
    EXPECT_LT(renamed, closed) << "let go of before it was in place";
    EXPECT_EQ(calls[synced].result, "0");
    std::size_t inPlace = renamed;
    if (copiedInto) {
      // The bulletin itself written, cut to tonight's length, and on disk
      // before it is closed.
      const std::size_t opened = Find(calls, renamed, "open", bulletin);
      ASSERT_LT(opened, calls.size()) << "never copied into";
      const std::string into = calls[opened].result.substr(2);
      const std::size_t intoClosed = Find(calls, opened, "close", into);
      std::size_t intoWritten = opened;
      for (std::size_t i = opened; i < intoClosed && i < calls.size(); ++i)
        if (calls[i].name == "write" && calls[i].given[0] == into) intoWritten = i;
      EXPECT_GT(intoWritten, opened) << "nothing copied";
      const std::size_t cut = Find(calls, intoWritten, "truncate", into);
      const std::size_t intoSynced = Find(calls, intoWritten, "sync", into);
      EXPECT_LT(cut, intoClosed) << "not cut to tonight's length";
      EXPECT_LT(intoSynced, intoClosed) << "closed before it was on disk";
      ASSERT_LT(intoClosed, calls.size());
      inPlace = intoClosed;
    }
    // And the new name on disk after it: the bulletin's own folder synced.
    const std::size_t folderSynced = Find(calls, inPlace, "sync-folder", folder);
    EXPECT_LT(folderSynced, calls.size()) << "the folder is not put on disk after the bulletin is in place";
  }
  // The clean-up's deletions on disk before the run ends.
  std::size_t lastRemove = 0;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "remove" && calls[i].given[0] == "top15q.dat") lastRemove = i;
  ASSERT_GT(lastRemove, 0u);
  EXPECT_LT(Find(calls, lastRemove, "sync-folder", "."), calls.size()) << "the clean-up is not put on disk";
}

INSTANTIATE_TEST_SUITE_P(Bulletins, ReplacementOrder,
                         ::testing::Values(Layout{"New", false, "", false}, Layout{"OverYesterdays", true, "", false},
                                           Layout{"InTheirOwnFolder", true, "bulletins/", false},
                                           Layout{"CopiedIntoASecondName", true, "bulletins/", true}),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

// The copy into a bulletin ends with its close, whose failure is the run's:
// the bulletin may not be all on disk.
TEST(CopyInto, AFailedCloseStopsTheRun) {
  Scratch run("copy-close");
  WriteFile(run / "users.dat", UserFile(kSmallTable));
  WriteConfig(run.path(), "users.dat", "ansi.txt", "plain.txt");
  WriteFile(run / "plain.txt", "yesterday's\r\n");
  fs::create_hard_link(run / "plain.txt", run / "second-name.txt");
  Ending ending = Spawn({ZELTO_FAULTY, run.path(), {"ZELTO_FAULT_CALL=1:EIO:close:plain.txt"}});
  EXPECT_TRUE(ending.Exited(162)) << ending.Describe();
  EXPECT_EQ(ending.out, Report(162, "000D:0106"));
  EXPECT_EQ(ending.err,
            "zelto: cannot copy tonight's bulletin into the plain bulletin \"plain.txt\": Input/output error\n");
}

// An aside whose mark cannot be taken off would give the bulletin a mode
// of its own: yesterday's bulletin is copied into instead, and on a first
// night, with nothing to copy into, the run stops and leaves nothing.
TEST(UnmarkedAside, NeverTakesTheBulletinsPlace) {
  for (const bool yesterday : {false, true}) {
    SCOPED_TRACE(yesterday ? "over yesterday's" : "first night");
    Scratch run("unmark");
    WriteFile(run / "users.dat", UserFile(kSmallTable));
    WriteConfig(run.path(), "users.dat", "ansi.txt", "plain.txt");
    if (yesterday) WriteFile(run / "plain.txt", "yesterday's\r\n");
    Ending ending = Spawn({ZELTO_FAULTY, run.path(), {"ZELTO_FAULT_CALL=1:EIO:unmark-aside"}});
    if (yesterday) {
      EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
      EXPECT_EQ(ReadFile(run / "plain.txt"), SmallTableBulletins().plain);
      struct stat info {};
      ASSERT_EQ(::stat((run / "plain.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & S_ISVTX, 0u);
    } else {
      EXPECT_TRUE(ending.Exited(162)) << ending.Describe();
      EXPECT_EQ(ending.err, "zelto: cannot close the plain bulletin \"plain.txt\": Input/output error\n");
      EXPECT_FALSE(fs::exists(run / "plain.txt"));
    }
    for (const auto& entry : fs::directory_iterator(run.path()))
      EXPECT_EQ(entry.path().filename().string().find(".zelto-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace zelto::testing
