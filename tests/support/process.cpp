#include "support/process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelto::testing {
namespace {

// The variables a child gets besides its own: the sanitizers' options, so
// that a sanitizer build of the program reports the way the suite asks, and
// where a coverage build writes its profile (never into the run's folder).
std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LLVM_PROFILE_FILE"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text.substr(0, 200)) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) shown += '.';
    else shown += c;
  }
  return "\"" + shown + (text.size() > 200 ? "...\"" : "\"");
}

// One of the child's output pipes as the parent reads it.
struct Reader {
  int fd = -1;
  std::string* sink = nullptr;

  // Takes what is there without blocking; closes the pipe at its end.
  void Drain() {
    char buffer[65536];
    while (fd >= 0) {
      pollfd one{fd, POLLIN, 0};
      if (::poll(&one, 1, 0) <= 0) return;
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        Close();
        return;
      }
      sink->append(buffer, static_cast<std::size_t>(got));
    }
  }
  // The child is gone; what it wrote is still in the pipe.
  void Finish() {
    char buffer[65536];
    ssize_t got;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      sink->append(buffer, static_cast<std::size_t>(got));
    }
    Close();
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

std::string Ending::Describe() const {
  std::string text = hung        ? "hung (killed by the hang guard)"
                     : signalled ? "killed by signal " + std::to_string(status - 1000)
                                 : "exit status " + std::to_string(status);
  text += ", stdout " + Shown(out);
  if (!err.empty()) text += ", stderr " + Shown(err);
  return text;
}

Ending Spawn(const Launch& launch) {
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env = BaseEnvironment();
  env.insert(env.end(), launch.environment.begin(), launch.environment.end());
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {launch.program};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string directory = launch.directory.string();
  const bool drop = launch.unprivileged && ::geteuid() == 0;
  rlimit limit{};
  if (launch.fileLimit) limit.rlim_cur = limit.rlim_max = *launch.fileLimit;
  // The soft limit alone: a write past it fails as it would under any
  // limit, and the coverage build raises it again to write its profile.
  rlimit sizeLimit{};
  if (launch.fileSizeLimit) {
    if (::getrlimit(RLIMIT_FSIZE, &sizeLimit) != 0) throw std::runtime_error("getrlimit failed");
    sizeLimit.rlim_cur = *launch.fileSizeLimit;
  }
  const bool outPipe = launch.output == Output::kPipe || launch.output == Output::kClosedPipe;
  const bool errPipe = launch.error == Output::kPipe || launch.error == Output::kClosedPipe;
  if (launch.output == Output::kDescriptor && launch.outputFd < 0) throw std::invalid_argument("no output descriptor");
  if (launch.error == Output::kDescriptor && launch.errorFd < 0) throw std::invalid_argument("no error descriptor");
  if (launch.input == Input::kDescriptor && launch.inputFd < 0) throw std::invalid_argument("no input descriptor");

  int outFds[2] = {-1, -1};
  int errFds[2] = {-1, -1};
  if ((outPipe && ::pipe2(outFds, O_CLOEXEC) != 0) || (errPipe && ::pipe2(errFds, O_CLOEXEC) != 0))
    throw std::runtime_error("pipe failed");

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the console is not there
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    for (int number : launch.ignoredSignals) ::signal(number, SIG_IGN);
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (launch.error == Output::kClosed) {
      ::close(2);
    } else if (::dup2(launch.error == Output::kDescriptor ? launch.errorFd : errFds[1], 2) < 0) {
      ::_exit(125);
    }
    if (launch.input == Input::kClosed) {
      ::close(0);
    } else if (launch.input == Input::kDescriptor) {
      if (::dup2(launch.inputFd, 0) < 0) ::_exit(125);
    } else {
      int null = ::open("/dev/null", O_RDONLY);
      if (null < 0 || ::dup2(null, 0) < 0) ::_exit(125);
      if (null != 0) ::close(null);
    }
    if (launch.output == Output::kClosed) {
      ::close(1);
    } else if (::dup2(launch.output == Output::kDescriptor ? launch.outputFd : outFds[1], 1) < 0) {
      ::_exit(125);
    }
    // Nothing else the test process holds open reaches the program: its
    // descriptors are counted exactly.
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (launch.fileLimit && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    if (launch.fileSizeLimit && ::setrlimit(RLIMIT_FSIZE, &sizeLimit) != 0) ::_exit(125);
    if (drop && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  Ending ending;
  Reader readers[2] = {{outFds[0], &ending.out}, {errFds[0], &ending.err}};
  if (outFds[1] >= 0) ::close(outFds[1]);
  if (errFds[1] >= 0) ::close(errFds[1]);
  if (launch.output == Output::kClosedPipe) readers[0].Close();
  if (launch.error == Output::kClosedPipe) readers[1].Close();
  int pidFd = PidFd(pid);
  if (launch.started) launch.started(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangGuardSeconds);
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      ending.hung = true;
      ::waitpid(pid, &status, 0);
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    for (const Reader& reader : readers)
      if (reader.fd >= 0) fds[count++] = {reader.fd, POLLIN, 0};
    if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
    // Without a pidfd the loop looks at the child every 5 ms.
    int wait = pidFd >= 0 ? static_cast<int>(std::min<long long>(left.count(), 1000)) : 5;
    int ready = ::poll(fds, count, wait);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    for (Reader& reader : readers) reader.Drain();
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) reaped = true;
  }
  for (Reader& reader : readers) {
    // A hung child may have left a descendant holding the pipe open: take
    // only what is there, never wait for an end.
    if (ending.hung) {
      reader.Drain();
      reader.Close();
    } else {
      reader.Finish();
    }
  }
  if (pidFd >= 0) ::close(pidFd);
  if (!ending.hung) {
    ending.signalled = WIFSIGNALED(status);
    ending.status = ending.signalled ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  return ending;
}

Ending RunZelto(const std::filesystem::path& folder, int stdoutFd, int stdinFd) {
  Launch launch(ZELTO_BIN, folder);
  if (stdoutFd >= 0) {
    launch.output = Output::kDescriptor;
    launch.outputFd = stdoutFd;
  }
  if (stdinFd >= 0) {
    launch.input = Input::kDescriptor;
    launch.inputFd = stdinFd;
  }
  return Spawn(launch);
}

}  // namespace zelto::testing
