// Every system call of a whole run made to fail in turn, through the call
// seam of zelto-faulty (ZELTO_FAULT_CALL), with each kind of error the call
// can give there. What a run may then do is narrow: go on as the system
// lets it (an interrupted call made again, a short read or write finished,
// an owner it may not give left as it is) and end with tonight's bulletins,
// byte for byte; or stop at once with a report whose location is one the
// manual documents for that kind of call, its number the exit status, the
// user file and zelto.cfg untouched, each bulletin yesterday's or tonight's
// whole, and no file written aside left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// The kinds of error each call can give in a run, and the operations (the
// last two digits of a location) whose failure it can be.
struct CallKinds {
  const char* call;
  std::vector<const char*> kinds;
  std::set<unsigned> ops;
};
const CallKinds kCalls[] = {
    {"open", {"ENOENT", "EACCES", "EMFILE", "EIO", "EROFS", "EINTR"}, {1, 2}},
    {"create", {"EEXIST", "EACCES", "ENOSPC", "EROFS", "EMFILE", "EIO", "EINTR"}, {2}},
    {"read", {"EIO", "EINTR", "short"}, {1, 3, 5}},
    {"write", {"ENOSPC", "EFBIG", "EIO", "EINTR", "short"}, {4}},
    {"facts", {"EIO", "EOVERFLOW"}, {1, 2, 5}},
    {"facts-at", {"EACCES", "EIO", "ENOENT"}, {2}},
    {"may-write", {"EACCES", "EROFS"}, {2}},
    {"sync", {"EIO", "ENOSPC", "EINTR"}, {6}},
    {"rename", {"EACCES", "EPERM", "EXDEV", "EBUSY", "EIO", "EROFS"}, {6}},
    {"remove", {"EACCES", "EPERM", "EBUSY", "EIO", "ENOENT"}, {2, 7}},
    {"close", {"EIO", "ENOSPC"}, {6}},
    {"set-owner", {"EPERM"}, {}},
    {"set-group", {"EPERM"}, {}},
    {"set-mode", {"EPERM"}, {}},
    {"copy-attributes", {"EPERM", "ENOTSUP", "EIO"}, {}},
    {"read-link", {"EACCES", "EIO", "ENOENT"}, {2}},
    {"lock-folder", {"ENOLCK", "EINTR"}, {}},
    {"sync-folder", {"EIO", "ENOSPC", "EACCES"}, {6, 8}},
    {"lock-file", {"EWOULDBLOCK", "ENOLCK"}, {}},
    {"list-folder", {"EACCES", "EIO"}, {}},
    {"create-aside", {"EEXIST", "EACCES", "ENOSPC", "EROFS", "EMFILE", "EIO", "EINTR"}, {2}},
    // Made in every run; the other console calls only with a terminal.
    {"console-open", {"ENXIO", "EACCES", "EIO", "EINTR"}, {}},
    // What the words of a failure look up; the run's account is also asked
    // whether the kernel keeps a bulletin from it.
    {"allows", {"EACCES", "EROFS", "EIO"}, {}},
    // Asked by --check alone, of a name a run would take away.
    {"may-remove", {"EACCES", "EPERM", "EIO"}, {}},
    {"account", {"EIO", "ENOMEM"}, {}},
    {"current-folder", {"ENOENT", "EACCES"}, {}},
    {"find-drive", {"EIO"}, {}},
    {"console-page", {"EBADF", "EIO"}, {}},
    {"in-code-page", {"EINVAL"}, {}},
};

// The calls made only to find the words of a failure, or only by --check,
// and so never in a complete run.
bool OnlyForWords(const std::string& call) {
  return call == "allows" || call == "may-remove" || call == "current-folder" || call == "find-drive" ||
         call == "console-page" || call == "in-code-page";
}

// The number a sysop sees for each kind; ENOENT is 2 or, when a folder on
// the way is missing, 3.
const std::map<std::string, std::set<int>> kNumbers = {
    {"ENOENT", {2, 3}}, {"EACCES", {5}},  {"EPERM", {5}},    {"EEXIST", {5}},  {"EMFILE", {4}},
    {"EIO", {162}},     {"EROFS", {150}}, {"ENOSPC", {101}}, {"EFBIG", {101}}, {"EOVERFLOW", {215}},
    {"EXDEV", {18}},    {"EBUSY", {16}},  {"ELOOP", {3}},
};

// Kinds after which the run must end as if nothing had happened.
// An account that cannot be had leaves the kernel's protections to the
// kernel, as the words of a failure go without what cannot be looked up.
bool Harmless(const std::string& kind, const std::string& call) {
  return kind == "EINTR" || kind == "short" || call == "set-owner" || call == "set-group" || call == "set-mode" ||
         call == "lock-folder" || call == "lock-file" || call == "list-folder" || call == "console-open" ||
         call == "mark-aside" || (call == "sync-folder" && kind == "EACCES") || call == "account" || OnlyForWords(call);
}

// Failures that must stop the run wherever they come: all but a name found
// missing (nothing to remove, nothing to replace), a name already taken by
// another file written aside (the next name is tried), a folder where the
// run may not make a file (the bulletin is written where it is) and a look
// at a name only to know whether it is the user file's.
bool MustStop(const std::string& kind, const std::string& call) {
  if (Harmless(kind, call) || call == "facts-at") return false;
  if (call == "remove" && kind == "ENOENT") return false;
  if ((call == "create" || call == "create-aside") && (kind == "EEXIST" || kind == "EACCES")) return false;
  // A bulletin the run may write but not replace is written where it is.
  if (call == "rename" && (kind == "EACCES" || kind == "EPERM" || kind == "EXDEV" || kind == "EBUSY")) return false;
  // A bulletin whose attributes the new file cannot carry is written where it is.
  if (call == "copy-attributes") return false;
  return true;
}

// Every location the manual's list of failure locations names, each entry a
// line `.B SSSS:FFOO ...` of its "Failure locations".
std::set<std::string> DocumentedLocations() {
  std::ifstream page(std::string(ZELTO_SOURCE_DIR) + "/docs/zelto.1");
  std::set<std::string> found;
  const std::regex location("[0-9A-F]{4}:[0-9A-F]{4}");
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0)
      inside = line.find("Failure locations") != std::string::npos;
    if (!inside || line.rfind(".B ", 0) != 0) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), location), end; it != end; ++it) found.insert(it->str());
  }
  return found;
}

std::string Yesterday(const std::string& name) { return "yesterday's " + name + "\r\n"; }

struct Result {
  std::string fault;
  std::string kind;
  std::string call;
  Ending ending;
  std::map<std::string, std::string> files;  // what the folder holds after the run
};

class Board {
 public:
  Board() : users_(UserFile(kSmallTable)), config_(Config("users.dat", "ansi.txt", "plain.txt")) {}

  Result Run(const std::string& call, long use, const std::string& kind, const std::string& counts = "") const {
    Scratch run("calls-run");
    WriteFile(run / "users.dat", users_);
    WriteFile(run / "zelto.cfg", config_);
    for (const char* bulletin : {"plain.txt", "ansi.txt"}) WriteFile(run / bulletin, Yesterday(bulletin));
    Launch launch(ZELTO_FAULTY, run.path());
    Result result;
    result.call = call;
    result.kind = kind;
    if (!call.empty()) {
      result.fault = std::to_string(use) + ":" + kind + ":" + call;
      launch.environment.push_back("ZELTO_FAULT_CALL=" + result.fault);
    }
    if (!counts.empty()) launch.environment.push_back("ZELTO_FAULT_COUNT=" + counts);
    result.ending = Spawn(launch);
    for (const std::string& name : Listing(run.path()))
      result.files[name] = fs::is_regular_file(run / name) ? ReadFile(run / name) : "(not a file)";
    return result;
  }

  const std::string& users() const { return users_; }
  const std::string& config() const { return config_; }

 private:
  std::string users_;
  std::string config_;
};

// How many times a complete run makes each call.
std::map<std::string, long> CallsOfACompleteRun(const Board& board, Result& complete) {
  Scratch counter("calls-count");
  complete = board.Run("", 0, "", (counter / "count").string());
  std::map<std::string, long> uses;
  std::istringstream lines(ReadFile(counter / "count"));
  std::string first;
  std::getline(lines, first);  // the operations
  std::string name;
  long count = 0;
  while (lines >> name >> count) uses[name] = count;
  return uses;
}

TEST(SystemCallFailures, EveryCallOfARunFailsCleanlyWithEachKindOfError) {
  const Board board;
  Result complete;
  const std::map<std::string, long> uses = CallsOfACompleteRun(board, complete);
  ASSERT_TRUE(complete.ending.Exited(0)) << complete.ending.Describe();
  const std::string tonightPlain = complete.files["plain.txt"];
  const std::string tonightAnsi = complete.files["ansi.txt"];
  ASSERT_NE(tonightPlain, Yesterday("plain.txt"));
  // Each call the run is made of, and enough of them: the calls that put a
  // bulletin in its place among them.
  for (const CallKinds& entry : kCalls) {
    // Never made in this run: a bulletin that may be written, standard
    // input, an owner the run may give, a link to follow, the words.
    const std::string call = entry.call;
    // (and lock-file: only an aside that another run left is locked to look)
    if (call == "may-write" || call == "position" || call == "set-group" || call == "read-link" ||
        call == "lock-file" || OnlyForWords(call))
      continue;
    EXPECT_GT(uses.count(entry.call) ? uses.at(entry.call) : 0, 0) << entry.call << " is never made";
  }
  EXPECT_EQ(uses.at("sync"), 2);
  EXPECT_EQ(uses.at("rename"), 2);

  struct Planned {
    std::string call, kind;
    long use;
  };
  std::vector<Planned> plan;
  for (const CallKinds& entry : kCalls) {
    auto found = uses.find(entry.call);
    if (found == uses.end()) continue;
    for (long use = 1; use <= found->second; ++use)
      for (const char* kind : entry.kinds) plan.push_back({entry.call, kind, use});
  }
  std::vector<Result> results(plan.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, std::min(16u, std::thread::hardware_concurrency())); ++t)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < plan.size();)
        results[i] = board.Run(plan[i].call, plan[i].use, plan[i].kind);
    });
  for (std::thread& thread : pool) thread.join();

  const std::set<std::string> documented = DocumentedLocations();
  ASSERT_GT(documented.size(), 80u) << "the manual's list of failure locations";
  std::vector<std::string> problems;
  std::size_t stopped = 0;
  for (const Result& result : results) {
    auto problem = [&](const std::string& what) {
      problems.push_back("ZELTO_FAULT_CALL=" + result.fault + ": " + what + " (" + result.ending.Describe() + ")");
    };
    if (result.ending.hung || result.ending.signalled) {
      problem("did not end by itself");
      continue;
    }
    auto file = [&](const char* name) {
      auto found = result.files.find(name);
      return found == result.files.end() ? std::string("(missing)") : found->second;
    };
    if (file("users.dat") != board.users()) problem("the user file changed");
    if (file("zelto.cfg") != board.config()) problem("zelto.cfg changed");
    for (const auto& [name, bytes] : result.files)
      if (name.find(".zelto-") != std::string::npos) problem("left " + name + " behind");
    const std::string plain = file("plain.txt");
    const std::string ansi = file("ansi.txt");
    if (plain != tonightPlain && plain != Yesterday("plain.txt"))
      problem("plain.txt is neither yesterday's nor tonight's");
    if (ansi != tonightAnsi && ansi != Yesterday("ansi.txt")) problem("ansi.txt is neither yesterday's nor tonight's");
    if (result.ending.status == 0) {
      if (!result.ending.out.empty()) problem("a complete run wrote a report");
      if (plain != tonightPlain || ansi != tonightAnsi) problem("a complete run left yesterday's bulletin");
      for (const char* name : kWorkFileNames)
        if (result.files.count(name)) problem(std::string("a complete run left ") + name);
      if (MustStop(result.kind, result.call)) problem("went on after the failure");
      continue;
    }
    ++stopped;
    if (Harmless(result.kind, result.call)) problem("stopped where the run can go on");
    const std::optional<ParsedReport> report = ParseReport(result.ending.out);
    if (!report) {
      problem("standard output is not one failure report");
      continue;
    }
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%02X%02X", report->stage, report->file, report->op);
    if (report->number != result.ending.status) problem("the report's number is not the exit status");
    if (!documented.count(location))
      problem(std::string("stopped at ") + location + ", which the manual does not list");
    const CallKinds* entry = nullptr;
    for (const CallKinds& candidate : kCalls)
      if (result.call == candidate.call) entry = &candidate;
    if (entry != nullptr && !entry->ops.count(report->op))
      problem(std::string("stopped at ") + location + ", not an operation that makes this call");
    auto numbers = kNumbers.find(result.kind);
    if (numbers != kNumbers.end() && !numbers->second.count(report->number))
      problem("reported " + std::to_string(report->number) + " for " + result.kind);
    const std::string& err = result.ending.err;
    if (err.rfind("zelto: cannot ", 0) != 0 || err.find('\n') != err.size() - 1)
      problem("standard error is not one line of words");
  }
  for (std::size_t i = 0; i < problems.size() && i < 40; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems";
  EXPECT_GT(stopped, results.size() / 3) << "most failures stop the run";
  std::printf("[ calls    ] %zu failed calls, %zu of them stopping the run\n", results.size(), stopped);
}

}  // namespace
}  // namespace zelto::testing
