// Runs zelto, zelto-faulty or zelto-mkusers as a child process in a scratch
// folder, with no controlling terminal and standard input from /dev/null,
// and collects what it wrote to standard output and how it ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelto::testing {

namespace fs = std::filesystem;

inline constexpr unsigned kNobody = 65534;

// How standard output of the child is set up.
enum class Output {
  kPipe,        // read by the parent
  kClosedPipe,  // a pipe whose reader has gone before the child writes
  kClosed,      // fd 1 closed in the child
};

enum class Input {
  kDevNull,
  kClosed,  // fd 0 closed in the child
};

struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  fs::path directory;
  std::vector<std::string> environment;  // NAME=VALUE, added to a minimal PATH/HOME
  Output output = Output::kPipe;
  Input input = Input::kDevNull;
  bool unprivileged = false;       // run as uid/gid 65534 with no groups
  std::optional<unsigned> fileLimit;  // RLIMIT_NOFILE in the child
};

struct Ending {
  bool hung = false;       // killed by the hang guard
  bool signalled = false;  // died by a signal (the signal is `status`)
  int status = -1;         // exit status, or the signal number
  std::string out;         // standard output

  bool Exited(int code) const { return !hung && !signalled && status == code; }
  std::string Describe() const;
};

// The hang guard: a child that runs longer than this is killed. Generous,
// because the sanitizer builds are slow; a real run takes milliseconds.
inline constexpr int kHangGuardSeconds = 120;

Ending Spawn(const Launch& launch);

// "Runtime error NNN at SSSS:FFOO.\r\n" for a number and location.
std::string Report(int number, const std::string& location);

// The parts of a failure report; nullopt unless `text` is exactly one report.
struct ParsedReport {
  int number;
  unsigned stage;
  unsigned file;
  unsigned op;
};
std::optional<ParsedReport> ParseReport(const std::string& text);

// A fresh folder under the system's temporary folder, removed with the object.
class Scratch {
 public:
  explicit Scratch(const std::string& tag);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// Runs zelto-mkusers on `table` and returns the user file's bytes.
std::string MakeUsers(const std::string& table);
std::string MakeRandomUsers(long count, const std::string& mix, unsigned seed);

// The names of the regular files and folders in `folder`, sorted.
std::vector<std::string> Listing(const fs::path& folder);

// A configuration file of three CR LF lines.
std::string Config(const std::string& users, const std::string& ansi, const std::string& plain);

// Ten users of a small board: values of every sign, and one user (Eve)
// whose negative uploads find no place in the upload ranking.
inline constexpr const char* kSmallTable =
    "Alice\t100\t5\t3\n"
    "Bob\t200\t7\t1\n"
    "Carol\t0\t9\t9\n"
    "Dave\t50\t1\t0\n"
    "Eve\t-5\t3\t4\n"
    "Frank\t75\t2\t2\n"
    "Gina\t300\t0\t8\n"
    "Hank\t10\t10\t10\n"
    "Ivy\t20\t4\t6\n"
    "Jack\t5\t6\t5\n";

inline const std::vector<std::string> kWorkFiles = {"ul.dat",       "call.dat",     "post.dat",
                                                    "ulqsort.dat",  "calqsort.dat", "posqsort.dat",
                                                    "totalq.dat",   "top15q.dat"};

}  // namespace zelto::testing
