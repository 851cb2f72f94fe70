// Fault injection through the failure seam of zelto-faulty: every file
// operation of a complete run on a small user file is made to fail in turn,
// and each of those runs must stop at once with the right report, the right
// exit status, exactly the work files made so far, those files holding
// exactly what was written before the failure, and yesterday's bulletins
// untouched unless tonight's was complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// An injected kind and the number it must be reported with; 0 for "short",
// whose number depends on the operation.
struct Kind {
  const char* name;
  int number;
};
constexpr Kind kShort = {"short", 0};
constexpr Kind kEio = {"EIO", 162};
constexpr Kind kOthers[] = {{"ENOENT", 2},   {"EACCES", 5},  {"EPERM", 5},  {"EMFILE", 4},  {"ENOSPC", 101},
                            {"EROFS", 150},  {"ENOTDIR", 3}, {"EBADF", 103}, {"ENXIO", 152}};

constexpr const char* kOpNames[] = {"", "open", "create", "read", "write", "eof", "close", "delete"};
// The same operations as the words on standard error say them.
constexpr const char* kOpVerbs[] = {"", "open", "create", "read", "write", "find the end of", "close", "delete"};

int ShortNumber(unsigned op) { return op == 3 ? 100 : op == 4 ? 101 : 162; }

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

  // One run of zelto-faulty with ZELTO_FAULT=fault (none when empty); the
  // count of operations goes to `count` when given.
  Outcome Run(const std::string& fault, long* count = nullptr) const {
    Scratch run("faults-run");
    WriteFile(run / "users.dat", users_);
    WriteFile(run / "zelto.cfg", config_);
    for (const char* bulletin : {"plain.txt", "ansi.txt"}) WriteFile(run / bulletin, Yesterday(bulletin));
    Launch launch(ZELTO_FAULTY, run.path());
    Scratch counter("faults-count");
    if (!fault.empty()) launch.environment.push_back("ZELTO_FAULT=" + fault);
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
        state.prefix = reference->second.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= reference->second.size();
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
  Ending ending = Spawn({ZELTO_FAULTY, run.path(), {"ZELTO_FAULT=1:ENOENT:delete"}});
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

TEST(FaultInjection, CleanUpStopKeepsTheWorkFilesAfterIt) {
  Fixture fixture;
  for (unsigned k = 1; k <= 8; ++k) {
    Outcome outcome = fixture.Run(std::to_string(k) + ":ENOENT:delete");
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

TEST(FaultInjection, EveryOperationFailsCleanly) {
  Fixture fixture;
  LoadReference(fixture);
  if (HasFatalFailure()) return;
  long total = 0;
  Outcome complete = fixture.Run("", &total);
  ASSERT_TRUE(complete.ending.Exited(0)) << complete.ending.Describe();
  ASSERT_GT(total, 100);
  const auto operations = static_cast<std::size_t>(total);

  // Every operation with EIO and "short", and one more kind in turn; then
  // every operation of each kind again, counted within its kind only.
  std::vector<std::string> faults;
  std::vector<Kind> kinds;
  for (std::size_t n = 1; n <= operations; ++n) {
    for (const Kind& kind : {kEio, kShort, kOthers[n % std::size(kOthers)]}) {
      faults.push_back(std::to_string(n) + ":" + kind.name);
      kinds.push_back(kind);
    }
  }
  std::map<unsigned, long> perOp;
  long sum = 0;
  for (unsigned op = 1; op <= 7; ++op) {
    fixture.Run(std::string("0:EIO:") + kOpNames[op], &perOp[op]);
    sum += perOp[op];
    for (long m = 1; m <= perOp[op]; ++m) {
      faults.push_back(std::to_string(m) + ":EIO:" + kOpNames[op]);
      kinds.push_back(kEio);
    }
  }
  EXPECT_EQ(sum, total) << "the operations of each kind add up to all operations";

  std::vector<Outcome> outcomes = RunAll(fixture, faults);

  std::vector<std::string> problems;
  auto problem = [&](const Outcome& outcome, const std::string& what) {
    problems.push_back("ZELTO_FAULT=" + outcome.fault + ": " + what + " (" + outcome.ending.Describe() + ")");
  };

  // 1. Each run on its own: a proper report, its number the exit status.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    if (outcome.ending.hung || outcome.ending.signalled || outcome.ending.status == 0) {
      problem(outcome, "did not stop with an error");
      continue;
    }
    if (!outcome.report) {
      problem(outcome, "standard output is not one failure report");
      continue;
    }
    const ParsedReport& report = *outcome.report;
    if (report.number != outcome.ending.status) problem(outcome, "reported number is not the exit status");
    if (report.op < 1 || report.op > 7) problem(outcome, "operation nibble out of range");
    int expected = kinds[i].number != 0 ? kinds[i].number : ShortNumber(report.op);
    if (report.number != expected) problem(outcome, "number " + std::to_string(report.number) + ", want " + std::to_string(expected));
    if (!outcome.userFileIntact) problem(outcome, "the user file changed");
    // The words: one line, the operation of the report, a file by its name.
    const std::string& err = outcome.ending.err;
    const std::string opening = std::string("zelto: cannot ") + kOpVerbs[report.op < 8 ? report.op : 0] + " ";
    if (err.rfind(opening, 0) != 0 || err.find('\n') != err.size() - 1)
      problem(outcome, "standard error is not one line starting \"" + opening + "\"");
    else if (err.rfind(opening + "a file:", 0) == 0)
      problem(outcome, "the words do not name the file of " + std::to_string(report.stage) + ":" + std::to_string(report.file));
  }
  if (!problems.empty()) {
    for (std::size_t i = 0; i < problems.size() && i < 40; ++i) ADD_FAILURE() << problems[i];
    FAIL() << problems.size() << " problems";
  }

  // 2. The location of operation n, the same for every kind injected there.
  std::vector<Location> at(operations + 1);
  for (std::size_t n = 1; n <= operations; ++n) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Outcome& outcome = outcomes[(n - 1) * 3 + k];
      Location here{outcome.report->stage, outcome.report->file, outcome.report->op};
      if (k == 0) {
        at[n] = here;
      } else if (!(here == at[n])) {
        problem(outcome, "location differs from " + Show(at[n]) + " for the same operation");
      }
    }
    if (n > 1 && at[n].stage < at[n - 1].stage) problem(outcomes[(n - 1) * 3], "stage went back after " + Show(at[n - 1]));
  }
  EXPECT_EQ(at[1], (Location{1, 1, 1})) << "the first operation opens zelto.cfg";
  EXPECT_EQ(at[operations], (Location{0xF, 8, 7})) << "the last operation deletes top15q.dat";

  // 3. The operation nibble names the kind of operation that failed: the m-th
  // operation of a kind, counted alone, is where the m-th operation with that
  // nibble is in the sequence of all of them.
  std::vector<std::size_t> sequence(outcomes.size(), 0);  // each run's operation in the whole sequence
  for (std::size_t n = 1; n <= operations; ++n)
    for (std::size_t k = 0; k < 3; ++k) sequence[(n - 1) * 3 + k] = n;
  std::size_t index = operations * 3;
  for (unsigned op = 1; op <= 7; ++op) {
    std::vector<std::size_t> ofKind;
    for (std::size_t n = 1; n <= operations; ++n)
      if (at[n].op == op) ofKind.push_back(n);
    EXPECT_EQ(static_cast<long>(ofKind.size()), perOp[op]) << "operations with nibble " << op;
    for (long m = 1; m <= perOp[op]; ++m, ++index) {
      const Outcome& outcome = outcomes[index];
      Location here{outcome.report->stage, outcome.report->file, outcome.report->op};
      if (static_cast<std::size_t>(m) > ofKind.size()) continue;
      std::size_t n = ofKind[static_cast<std::size_t>(m) - 1];
      if (!(here == at[n])) problem(outcome, "is at " + Show(here) + ", operation " + std::to_string(n) + " at " + Show(at[n]));
      sequence[index] = n;
    }
  }

  // 4. The files on disk: exactly those made before the failing operation
  // and not deleted yet, each holding what was written before it.
  std::map<std::string, std::size_t> created, deleted;
  for (const Made& made : kMade) {
    std::vector<std::size_t> found;
    for (std::size_t n = 1; n <= operations; ++n) {
      if (at[n] == Location{made.stage, made.file, 2}) found.push_back(n);
      if (made.deletedAs != 0 && at[n] == Location{0xF, made.deletedAs, 7}) deleted[made.name] = n;
    }
    ASSERT_EQ(found.size(), 1u) << made.name << " is created once";
    created[made.name] = found[0];
    if (made.deletedAs != 0) {
      ASSERT_TRUE(deleted.count(made.name)) << made.name << " is deleted";
    }
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    const std::size_t n = sequence[i];
    if (n == 0) continue;
    std::set<std::string> expected, found;
    for (const Made& made : kMade)
      if (made.record == 0 || (created[made.name] < n && n <= deleted[made.name])) expected.insert(made.name);
    for (const auto& [name, state] : outcome.files) found.insert(name);
    if (found != expected) {
      std::string list;
      for (const std::string& name : found) list += " " + name;
      problem(outcome, "at " + Show(at[n]) + " the folder holds" + list);
      continue;
    }
    for (const Made& made : kMade) {
      auto file = outcome.files.find(made.name);
      if (file == outcome.files.end()) continue;
      const FileState& state = file->second;
      // A bulletin is replaced whole when it is closed, and not before.
      bool closed = false;
      for (std::size_t before = created[made.name] + 1; before < n; ++before)
        if (at[before] == Location{made.stage, made.file, 6}) closed = true;
      if (made.record == 0) {
        if (closed && !state.whole) problem(outcome, std::string(made.name) + " was closed but is not tonight's whole");
        if (!closed && !state.yesterday) problem(outcome, std::string(made.name) + " is not yesterday's");
        continue;
      }
      if (!state.prefix) {
        problem(outcome, std::string(made.name) + " is not what the complete run writes, as far as it got");
        continue;
      }
      // The totals stage reads each whole ranking once, at its first lookup,
      // and a failed read there stops the run only at the lookup that needs
      // the record it could not read, as reading record by record would:
      // "totalq.dat" then holds the users looked up before that one.
      const bool deferred = at[n].stage == 0xA && (at[n].file == 3 || at[n].file == 4) &&
                            (at[n].op == 3 || at[n].op == 5);
      if (deferred && std::string(made.name) == "totalq.dat") {
        if (state.size % made.record != 0) problem(outcome, "totalq.dat holds a partial record");
      } else {
        std::size_t writes = 0;
        for (std::size_t before = created[made.name] + 1; before < n; ++before)
          if (at[before] == Location{made.stage, made.file, 4}) ++writes;
        if (state.size != writes * made.record)
          problem(outcome, std::string(made.name) + " holds " + std::to_string(state.size) + " bytes after " +
                               std::to_string(writes) + " records");
      }
      // A file closed before the failure is complete.
      if (closed && !state.whole) problem(outcome, std::string(made.name) + " was closed but is not complete");
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 40; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems";
  std::printf("[ faults   ] %zu operations, %zu injected failures\n", operations, outcomes.size());
}

}  // namespace
}  // namespace zelto::testing
