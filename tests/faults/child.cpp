/*
 * Runs a program as a child process with a chosen folder, environment, descriptors and privileges,
 * collects its standard output and tells an exit from a signal or a hang. Spawn does this work and
 * returns an Ending. RunMakeUsers relies on it to have user files made in a Scratch folder of
 * their own, and ParseReport takes apart the failure report found in a program's output. Helpers
 * that cannot do their job throw.
 */
#include "child.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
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
// that a sanitizer build of the program reports the way the suite asks.
std::vector<std::string> BaseEnvironment() {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

// A pidfd turns readable when its process ends, so Spawn can wait for the child and its output in
// one poll. The result is -1 where the kernel lacks the call.
int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::string Ending::Describe() const {
  std::string text = hung ? "hung (killed by the hang guard)"
                          : signalled ? "killed by signal " + std::to_string(status)
                                      : "exit status " + std::to_string(status);
  std::string shown;
  for (char c : out.substr(0, 200)) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) shown += '.';
    else shown += c;
  }
  return text + ", stdout \"" + shown + (out.size() > 200 ? "...\"" : "\"");
}

Ending Spawn(const Launch& launch) {
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env = BaseEnvironment();
  env.insert(env.end(), launch.environment.begin(), launch.environment.end());
  // These pointers lead into the strings of env, which must not grow from here on: a reallocation
  // would leave them dangling. The same goes for args and argv.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {launch.program};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string directory = launch.directory.string();
  const bool drop = launch.unprivileged && ::geteuid() == 0;
  rlimit limit{};
  if (launch.fileLimit) limit.rlim_cur = limit.rlim_max = *launch.fileLimit;

  int pipeFds[2] = {-1, -1};
  // Both ends close by themselves at execve; the copy that dup2 puts on descriptor 1 does not
  // inherit the flag and stays open.
  if (launch.output != Output::kClosed && ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the console is not there
    // A blocked signal and an ignored SIGPIPE would both survive execve, so the program starts
    // with neither.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // _exit, not exit, so the copied process does not flush the test's stdio buffers. The status
    // tells what failed: 125 preparing, 126 giving up privileges, 127 starting the program.
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (launch.input == Input::kClosed) {
      ::close(0);
    } else {
      int null = ::open("/dev/null", O_RDONLY);
      if (null < 0 || ::dup2(null, 0) < 0) ::_exit(125);
      // If descriptor 0 was closed in the test process, open returns 0 itself, and closing it
      // would leave the program without input.
      if (null != 0) ::close(null);
    }
    if (launch.output == Output::kClosed) {
      ::close(1);
    } else if (::dup2(pipeFds[1], 1) < 0) {
      ::_exit(125);
    }
    // Nothing else the test process holds open reaches the program: its
    // descriptors are counted exactly.
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (launch.fileLimit && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    // The user goes last: once root is given up, the groups can no longer be changed.
    if (drop && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  Ending ending;
  int reader = pipeFds[0];
  // As long as this process held a write end, reading the pipe would never reach its end.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  if (launch.output == Output::kClosedPipe) {
    ::close(reader);
    reader = -1;
  }
  int pidFd = PidFd(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHangGuardSeconds);
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // SIGKILL cannot be caught or ignored; the waitpid after it also collects the child, so no
    // zombie stays behind.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      ending.hung = true;
      ::waitpid(pid, &status, 0);
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (reader >= 0) fds[count++] = {reader, POLLIN, 0};
    if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
    // Without a pidfd the loop looks at the child every 5 ms.
    int wait = pidFd >= 0 ? static_cast<int>(std::min<long long>(left.count(), 1000)) : 5;
    int ready = ::poll(fds, count, wait);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    if (reader >= 0) {
      char buffer[65536];
      for (;;) {
        // The pipe blocks, so this asks first, without waiting, if there is something to read; a
        // read on an empty pipe would hold up the deadline. Draining it while the child runs keeps
        // the child from blocking on a full pipe.
        pollfd one{reader, POLLIN, 0};
        if (::poll(&one, 1, 0) <= 0) break;
        ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means that no write end is open any more. The -1 keeps the closed pipe out of every
        // later poll.
        if (got <= 0) {
          ::close(reader);
          reader = -1;
          break;
        }
        ending.out.append(buffer, static_cast<std::size_t>(got));
      }
    }
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) reaped = true;
  }
  if (reader >= 0) {
    // The child is gone; what it wrote is still in the pipe.
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(reader, buffer, sizeof buffer)) > 0) ending.out.append(buffer, static_cast<std::size_t>(got));
    ::close(reader);
  }
  if (pidFd >= 0) ::close(pidFd);
  if (!ending.hung) {
    ending.signalled = WIFSIGNALED(status);
    ending.status = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  }
  return ending;
}

// Report(5, "0002:0101") gives "Runtime error 005 at 0002:0101." with CR LF, 33 bytes, the length
// ParseReport insists on.
std::string Report(int number, const std::string& location) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Runtime error %03d at %s.\r\n", number, location.c_str());
  return buffer;
}

std::optional<ParsedReport> ParseReport(const std::string& text) {
  // "Runtime error NNN at SSSS:FFOO.\r\n" is 33 bytes.
  static const std::string kHead = "Runtime error ";
  if (text.size() != 33 || text.compare(0, kHead.size(), kHead) != 0) return std::nullopt;
  auto digits = [&](std::size_t at, std::size_t count, int base, unsigned& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      char c = text[i];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      value = value * static_cast<unsigned>(base) + digit;
    }
    return true;
  };
  unsigned number = 0, stage = 0, file = 0, op = 0;
  // In "Runtime error 100 at 0002:0103." the number starts at 14, the stage at 21, the file at 26
  // and `op` at 28, which gives 100, 2, 1 and 3. The size check above keeps each offset inside the
  // text.
  if (!digits(14, 3, 10, number) || text.compare(17, 4, " at ") != 0 || !digits(21, 4, 16, stage) ||
      text[25] != ':' || !digits(26, 2, 16, file) || !digits(28, 2, 16, op) || text.compare(30, 3, ".\r\n") != 0)
    return std::nullopt;
  return ParsedReport{static_cast<int>(number), stage, file, op};
}

Scratch::Scratch(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zelto-" + tag + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
  // mkdtemp gives access to the owner alone; a child that runs as kNobody must get in too.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

// The calls take an error_code so that failures are not thrown out of a destructor. Symlinked
// folders are passed over, so permissions outside the scratch folder stay as they are.
Scratch::~Scratch() {
  std::error_code ignored;
  // Give back any permission a test took away, so that everything goes.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the file only here, so a full disk can show up first in fclose.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
  std::string bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

namespace {

// File names are relative because the child runs in the scratch folder. That folder goes on
// return, so the contents are returned, not a path. A null `table` means that the arguments ask
// for random users.
std::string RunMakeUsers(std::vector<std::string> arguments, const std::string* table) {
  Scratch scratch("mkusers");
  if (table != nullptr) {
    WriteFile(scratch / "table.txt", *table);
    arguments.push_back("table.txt");
  }
  arguments.insert(arguments.end(), {"-o", "users.dat"});
  Ending ending = Spawn({ZELTO_MKUSERS, arguments, scratch.path(), {}, Output::kPipe, Input::kDevNull, false, {}});
  if (!ending.Exited(0)) throw std::runtime_error("zelto-mkusers failed: " + ending.Describe());
  return ReadFile(scratch / "users.dat");
}

}  // namespace

std::string MakeUsers(const std::string& table) { return RunMakeUsers({}, &table); }

std::string MakeRandomUsers(long count, const std::string& mix, unsigned seed) {
  return RunMakeUsers({"--random", std::to_string(count), "--mix", mix, "--seed", std::to_string(seed)}, nullptr);
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory is listed in no set order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Config(const std::string& users, const std::string& ansi, const std::string& plain) {
  return users + "\r\n" + ansi + "\r\n" + plain + "\r\n";
}

}  // namespace zelto::testing
