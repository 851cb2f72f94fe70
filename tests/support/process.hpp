// The one way the tests run zelto, zelto-faulty or zelto-mkusers: a child
// process in a folder of its own, in a new session so that it has no
// controlling terminal (as under cron or CI: the console text is dropped),
// with only the environment the test gives it, and a hang guard.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zelto::testing {

inline constexpr unsigned kNobody = 65534;

// How standard output, or standard error, of the child is set up.
enum class Output {
  kPipe,        // read by the parent into Ending::out
  kClosedPipe,  // a pipe whose reader has gone before the child writes
  kClosed,      // fd 1 closed in the child
  kDescriptor,  // Launch::outputFd (Launch::errorFd for standard error)
};

enum class Input {
  kDevNull,
  kClosed,      // fd 0 closed in the child
  kDescriptor,  // Launch::inputFd
};

struct Launch {
  Launch(std::string program_, std::filesystem::path directory_, std::vector<std::string> environment_ = {})
      : program(std::move(program_)), directory(std::move(directory_)), environment(std::move(environment_)) {}

  std::string program;
  std::filesystem::path directory;
  std::vector<std::string> environment;  // NAME=VALUE, added to a minimal PATH and the sanitizers' options
  std::vector<std::string> arguments;
  Output output = Output::kPipe;
  Output error = Output::kPipe;  // standard error; read into Ending::err with kPipe
  Input input = Input::kDevNull;
  int outputFd = -1;                           // with Output::kDescriptor
  int errorFd = -1;                            // with error = Output::kDescriptor
  int inputFd = -1;                            // with Input::kDescriptor
  bool unprivileged = false;                   // run as uid/gid 65534 with no groups
  std::optional<unsigned> fileLimit;           // RLIMIT_NOFILE in the child
  std::optional<unsigned long> fileSizeLimit;  // soft RLIMIT_FSIZE in the child, in bytes
  std::vector<int> ignoredSignals;             // ignored in the child when the program starts
  std::function<void(pid_t)> started;          // called in the parent with the child's pid
};

struct Ending {
  bool hung = false;       // killed by the hang guard
  bool signalled = false;  // died by a signal
  int status = -1;         // exit status, or 1000 + the signal's number
  std::string out;         // standard output, when it went to a pipe
  std::string err;         // standard error, when it went to a pipe

  bool Exited(int code) const { return !hung && !signalled && status == code; }
  std::string Describe() const;
};

// The hang guard: a child that runs longer than this is killed. Generous,
// because the sanitizer builds are slow; a real run takes milliseconds.
inline constexpr int kHangGuardSeconds = 120;

Ending Spawn(const Launch& launch);

// zelto in `folder`; standard output to `stdoutFd` and standard input from
// `stdinFd` when given, else a pipe and /dev/null.
Ending RunZelto(const std::filesystem::path& folder, int stdoutFd = -1, int stdinFd = -1);

}  // namespace zelto::testing
