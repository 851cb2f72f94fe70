// Fault injection through the failure seam of zelto-faulty: every system
// call of a complete run on a small user file is made to fail in turn,
// and each of those runs must stop at once with the right report, the right
// exit status, exactly the work files made so far, those files holding
// exactly what was written before the failure, and yesterday's bulletins
// untouched unless tonight's was complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// An injected kind and the number it must be reported with.
struct Kind {
  const char* name;
  int number;
};
constexpr Kind kEio = {"EIO", 162};
constexpr Kind kOthers[] = {{"ENOENT", 2},  {"EACCES", 5},  {"EPERM", 5},   {"EMFILE", 4}, {"ENOSPC", 101},
                            {"EROFS", 150}, {"ENOTDIR", 3}, {"EBADF", 103}, {"ENXIO", 152}};

// A file the run makes: where it is created, where it is written, where
// the clean-up deletes it (0 for a bulletin) and its record length (0 for
// a text file).
struct Made {
  const char* name;
  unsigned stage;
  unsigned file;  // its number within the stage
  std::size_t record;
  unsigned deletedAs;  // its file number in the clean-up stage, 0 if never deleted
};
constexpr Made kMade[] = {
    {"ul.dat", 0x3, 1, 41, 1},      {"call.dat", 0x4, 1, 41, 2},     {"post.dat", 0x5, 1, 41, 3},
    {"ulqsort.dat", 0x7, 2, 45, 4}, {"calqsort.dat", 0x8, 2, 45, 5}, {"posqsort.dat", 0x9, 2, 45, 6},
    {"totalq.dat", 0xA, 1, 53, 7},  {"top15q.dat", 0xB, 2, 53, 8},   {"plain.txt", 0xD, 1, 0, 0},
    {"ansi.txt", 0xE, 1, 0, 0},
};

struct Location {
  unsigned stage = 0, file = 0, op = 0;
  bool operator==(const Location&) const = default;
};

std::string Show(const Location& at) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%02X%02X", at.stage, at.file, at.op);
  return buffer;
}

// What one run left: its ending and, per file on disk, its size and whether
// it is a prefix of (or equal to) the same file of the reference run.
struct FileState {
  std::size_t size = 0;
  bool prefix = false;
  bool whole = false;
  bool yesterday = false;  // a bulletin still as the night before
};

// Yesterday's bulletins, in place before every run.
std::string Yesterday(const std::string& name) { return "yesterday's " + name + "\r\n"; }
struct Outcome {
  std::string fault;
  Ending ending;
  std::optional<ParsedReport> report;
  std::map<std::string, FileState> files;
  bool userFileIntact = false;
};

class Fixture {
 public:
  Fixture() : fixture_("faults-fixture") {
    users_ = testing::UserFile(kSmallTable);
    config_ = Config("users.dat", "ansi.txt", "plain.txt");
  }

  // One run of zelto-faulty with ZELTO_FAULT_CALL=fault (none when empty);
  // the count of its calls goes to `count`, its trace to `trace`, when given.
  Outcome Run(const std::string& fault, long* count = nullptr, const fs::path& trace = {}) const {
    Scratch run("faults-run");
    WriteFile(run / "users.dat", users_);
    WriteFile(run / "zelto.cfg", config_);
    for (const char* bulletin : {"plain.txt", "ansi.txt"}) WriteFile(run / bulletin, Yesterday(bulletin));
    Launch launch(ZELTO_FAULTY, run.path());
    Scratch counter("faults-count");
    if (!fault.empty()) launch.environment.push_back("ZELTO_FAULT_CALL=" + fault);
    if (!trace.empty()) launch.environment.push_back("ZELTO_FAULT_TRACE=" + trace.string());
    if (count != nullptr) launch.environment.push_back("ZELTO_FAULT_COUNT=" + (counter / "count").string());
    Outcome outcome;
    outcome.fault = fault;
    outcome.ending = Spawn(launch);
    outcome.report = ParseReport(outcome.ending.out);
    for (const std::string& name : Listing(run.path())) {
      if (name == "users.dat" || name == "zelto.cfg") continue;
      std::string bytes = fs::is_regular_file(run / name) ? ReadFile(run / name) : std::string();
      FileState state{bytes.size(), false, false, bytes == Yesterday(name)};
      auto reference = reference_.find(name);
      if (reference != reference_.end()) {
        state.prefix =
            reference->second.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= reference->second.size();
        state.whole = reference->second == bytes;
      }
      outcome.files[name] = state;
    }
    outcome.userFileIntact = ReadFile(run / "users.dat") == users_;
    if (count != nullptr) *count = fs::exists(counter / "count") ? std::stol(ReadFile(counter / "count")) : -1;
    return outcome;
  }

  void SetReference(const std::string& name, std::string bytes) { reference_[name] = std::move(bytes); }
  std::string UserFile() const { return users_; }
  std::string ConfigFile() const { return config_; }

 private:
  Scratch fixture_;
  std::string users_;
  std::string config_;
  std::map<std::string, std::string> reference_;
};

// Runs `faults` on every processor, results in the same order.
std::vector<Outcome> RunAll(const Fixture& fixture, const std::vector<std::string>& faults) {
  std::vector<Outcome> outcomes(faults.size());
  std::atomic<std::size_t> next{0};
  unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < faults.size();) outcomes[i] = fixture.Run(faults[i]);
    });
  for (std::thread& thread : pool) thread.join();
  return outcomes;
}

// The reference: a run stopped at its first deletion keeps every work file
// and both bulletins as a complete run writes them.
void LoadReference(Fixture& fixture) {
  Scratch run("faults-reference");
  WriteFile(run / "users.dat", fixture.UserFile());
  WriteFile(run / "zelto.cfg", fixture.ConfigFile());
  Ending ending = Spawn({ZELTO_FAULTY, run.path(), {CleanUpDeletionFails(1)}});
  ASSERT_TRUE(ending.Exited(2)) << ending.Describe();
  ASSERT_EQ(ending.out, Report(2, "000F:0107"));
  for (const Made& made : kMade) fixture.SetReference(made.name, ReadFile(run / made.name));
}

TEST(FaultInjection, CompleteRunNeedsNoConsoleAndLeavesOnlyBulletins) {
  Fixture fixture;
  long count = 0;
  Outcome outcome = fixture.Run("", &count);
  EXPECT_TRUE(outcome.ending.Exited(0)) << outcome.ending.Describe();
  EXPECT_EQ(outcome.ending.out, "");
  std::vector<std::string> left;
  for (const auto& [name, state] : outcome.files) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"ansi.txt", "plain.txt"}));
  EXPECT_TRUE(outcome.userFileIntact);
  EXPECT_GT(count, 100);
}

// A file that gives less than a record at a time (a share over a slow
// link, a FUSE file system) is read whole all the same: each read of it
// moves at most 100 bytes, and the bulletins are those of any night.
class Trickle : public ::testing::TestWithParam<const char*> {};

TEST_P(Trickle, GivesTheSameBulletins) {
  Scratch board("trickle");
  WriteFile(board / "users.dat", UserFile(kSmallTable));
  WriteConfig(board.path(), "users.dat", "ansi.txt", "plain.txt");
  Ending ending = Spawn({ZELTO_FAULTY, board.path(), {std::string("ZELTO_FAULT_CALL=1:trickle:read:") + GetParam()}});
  EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ReadFile(board / "plain.txt"), SmallTableBulletins().plain);
  EXPECT_EQ(ReadFile(board / "ansi.txt"), SmallTableBulletins().ansi);
}

INSTANTIATE_TEST_SUITE_P(Files, Trickle, ::testing::Values("users.dat", "ulqsort.dat", "totalq.dat", "top15q.dat"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(FaultInjection, CleanUpStopKeepsTheWorkFilesAfterIt) {
  Fixture fixture;
  for (unsigned k = 1; k <= 8; ++k) {
    Outcome outcome = fixture.Run(CleanUpDeletion(k));
    EXPECT_TRUE(outcome.ending.Exited(2)) << outcome.ending.Describe();
    char location[16];
    std::snprintf(location, sizeof location, "000F:%02X07", k);
    EXPECT_EQ(outcome.ending.out, Report(2, location));
    std::set<std::string> left;
    for (const auto& [name, state] : outcome.files) left.insert(name);
    std::set<std::string> expected = {"ansi.txt", "plain.txt"};
    for (unsigned i = k; i <= 8; ++i) expected.insert(kWorkFileNames[i - 1]);
    EXPECT_EQ(left, expected) << "deletion " << k;
  }
}

// One call of a run as the seam's trace shows it: its name, the paths and
// handles it was given, and what it gave.
struct Call {
  std::string name;
  std::vector<std::string> given;
  std::string result;
};

std::vector<Call> TraceOf(const std::string& text) {
  std::vector<Call> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    Call call;
    call.result = line.substr(equals + 3);
    std::istringstream words(line.substr(0, equals));
    words >> call.name;
    for (std::string word; words >> word;) call.given.push_back(word);
    calls.push_back(call);
  }
  return calls;
}

// The complete run's calls: where each file the run makes is made, put in
// its place (a bulletin) and deleted (a work file), counted from 1.
struct Plan {
  std::size_t made = 0, inPlace = 0, deleted = 0;
  std::string handle;  // the handle it was written through
};

Plan PlanOf(const std::vector<Call>& calls, const Made& made) {
  Plan plan;
  const std::string name = made.name;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.given.empty()) continue;
    const std::string& first = call.given[0];
    const bool mine = made.record != 0 ? first == name : first.rfind("." + name + ".zelto-", 0) == 0;
    if ((call.name == "create" || call.name == "create-aside") && mine && plan.made == 0) {
      plan.made = i + 1;
      plan.handle = call.result.substr(call.result.find(' ') + 1);
    }
    if (call.name == "rename" && mine && call.given.size() > 1 && call.given[1] == name) plan.inPlace = i + 1;
    // Its deletion: the first removal of its name after it was made.
    if (call.name == "remove" && first == name && plan.made != 0 && plan.deleted == 0) plan.deleted = i + 1;
  }
  return plan;
}

// Every system call of a complete run made to fail in turn, with EIO and
// with one other kind of error: each run either goes on as the system lets
// it and ends with tonight's bulletins, or stops at once with a report whose
// number is the error's and the exit status, the user file untouched, and
// in the folder exactly the files made so far and not yet deleted, each
// holding what the complete run writes, as far as it got, in whole records;
// a bulletin yesterday's until the call that put tonight's in its place.
TEST(FaultInjection, EveryCallFailsCleanly) {
  Fixture fixture;
  LoadReference(fixture);
  if (HasFatalFailure()) return;
  Scratch traced("faults-trace");
  Outcome complete = fixture.Run("", nullptr, traced / "calls");
  ASSERT_TRUE(complete.ending.Exited(0)) << complete.ending.Describe();
  const std::vector<Call> calls = TraceOf(ReadFile(traced / "calls"));
  ASSERT_GT(calls.size(), 100u);
  const std::size_t total = calls.size();
  std::map<std::string, Plan> plans;
  for (const Made& made : kMade) {
    plans[made.name] = PlanOf(calls, made);
    ASSERT_GT(plans[made.name].made, 0u) << made.name << " is never made";
    if (made.record == 0) {
      ASSERT_GT(plans[made.name].inPlace, 0u) << made.name << " is never put in its place";
    } else {
      ASSERT_GT(plans[made.name].deleted, 0u) << made.name << " is never deleted";
    }
  }

  std::vector<std::string> faults;
  std::vector<Kind> kinds;
  std::vector<std::size_t> points;
  for (std::size_t n = 1; n <= total; ++n)
    for (const Kind& kind : {kEio, kOthers[n % std::size(kOthers)]}) {
      faults.push_back(std::to_string(n) + ":" + kind.name);
      kinds.push_back(kind);
      points.push_back(n);
    }
  std::vector<Outcome> outcomes = RunAll(fixture, faults);

  std::vector<std::string> problems;
  auto problem = [&](const Outcome& outcome, const std::string& what) {
    problems.push_back("ZELTO_FAULT_CALL=" + outcome.fault + " (" +
                       calls[points[static_cast<std::size_t>(&outcome - outcomes.data())] - 1].name + "): " + what +
                       " (" + outcome.ending.Describe() + ")");
  };
  std::map<std::size_t, Location> at;
  std::size_t stopped = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    const std::size_t n = points[i];
    if (!outcome.userFileIntact) problem(outcome, "the user file changed");
    if (outcome.ending.hung || outcome.ending.signalled) {
      problem(outcome, "did not end by itself");
      continue;
    }
    if (outcome.ending.status == 0) {
      // Gone on as the system let it: tonight's bulletins, nothing else.
      std::set<std::string> left;
      for (const auto& [name, state] : outcome.files) {
        left.insert(name);
        if (!state.whole) problem(outcome, name + " is not tonight's whole after a complete run");
      }
      if (left != std::set<std::string>{"ansi.txt", "plain.txt"})
        problem(outcome, "a complete run left more than its bulletins");
      continue;
    }
    ++stopped;
    // 1. A proper report, its number the error's and the exit status.
    if (!outcome.report) {
      problem(outcome, "standard output is not one failure report");
      continue;
    }
    const ParsedReport& report = *outcome.report;
    if (report.number != outcome.ending.status) problem(outcome, "reported number is not the exit status");
    if (report.op < 1 || report.op > 8) problem(outcome, "operation nibble out of range");
    const bool numbered =
        report.number == kinds[i].number || (std::string(kinds[i].name) == "ENOENT" && report.number == 3);
    if (!numbered)
      problem(outcome, "number " + std::to_string(report.number) + ", want " + std::to_string(kinds[i].number));
    const std::string& err = outcome.ending.err;
    if (err.rfind("zelto: cannot ", 0) != 0 || err.find('\n') != err.size() - 1)
      problem(outcome, "standard error is not one line starting \"zelto: cannot \"");
    // 2. One location for each call, whichever error it gave.
    const Location here{report.stage, report.file, report.op};
    auto known = at.find(n);
    if (known == at.end()) at[n] = here;
    else if (!(known->second == here))
      problem(outcome, "location " + Show(here) + " differs from " + Show(known->second) + " for the same call");
    // 3. The folder: the files made so far and not yet deleted, each as far
    // as it got.
    std::set<std::string> expected, found;
    for (const Made& made : kMade) {
      const Plan& plan = plans[made.name];
      if (made.record == 0 || (plan.made < n && n <= plan.deleted)) expected.insert(made.name);
    }
    for (const auto& [name, state] : outcome.files) found.insert(name);
    if (found != expected) {
      std::string list;
      for (const std::string& name : found) list += " " + name;
      problem(outcome, "the folder holds" + list);
      continue;
    }
    for (const Made& made : kMade) {
      auto file = outcome.files.find(made.name);
      if (file == outcome.files.end()) continue;
      const FileState& state = file->second;
      const Plan& plan = plans[made.name];
      if (made.record == 0) {
        if (n > plan.inPlace && !state.whole)
          problem(outcome, std::string(made.name) + " was put in place but is not tonight's whole");
        if (n <= plan.inPlace && !state.yesterday) problem(outcome, std::string(made.name) + " is not yesterday's");
        continue;
      }
      if (!state.prefix)
        problem(outcome, std::string(made.name) + " is not what the complete run writes, as far as it got");
      if (state.size % made.record != 0) problem(outcome, std::string(made.name) + " holds a partial record");
      bool closed = false;
      for (std::size_t before = plan.made + 1; before < n; ++before)
        if (calls[before - 1].name == "close" && !calls[before - 1].given.empty() &&
            calls[before - 1].given[0] == plan.handle)
          closed = true;
      if (closed && !state.whole) problem(outcome, std::string(made.name) + " was closed but is not complete");
    }
  }
  // 4. The stages in their order, from the open of zelto.cfg to the
  // deletion of the last work file.
  Location last{};
  for (const auto& [n, here] : at) {
    if (here.stage < last.stage)
      problems.push_back("call " + std::to_string(n) + " at " + Show(here) + " went back after " + Show(last));
    last = here;
  }
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at.begin()->second, (Location{1, 1, 1})) << "the first call that stops the run opens zelto.cfg";
  EXPECT_EQ(at[plans["top15q.dat"].deleted], (Location{0xF, 8, 7})) << "the clean-up deletes top15q.dat last";
  for (std::size_t i = 0; i < problems.size() && i < 40; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems";
  std::printf("[ faults   ] %zu calls, %zu injected failures, %zu stopped the run\n", total, outcomes.size(), stopped);
}

}  // namespace
}  // namespace zelto::testing
