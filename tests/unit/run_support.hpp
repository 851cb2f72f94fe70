// Helpers shared by the configuration, census, records, bulletin and run
// tests: scratch directories, whole-file reads and writes, and running the
// real programs as subprocesses with their standard streams captured.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zelto::testing {

inline constexpr const char* kWorkFileNames[] = {
    "ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat",
};

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/zelto-unit-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Enters a directory for the in-process tests and goes back on the way out.
class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;
  ~CwdGuard() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

struct RunResult {
  int status = -1;  // exit status, or 1000 + signal number
  std::string out;
  std::string err;
};

// Runs argv[0] in `dir` with standard input on /dev/null, in a session of its
// own so that it has no controlling terminal (as under cron or CI: the
// console text is dropped). Standard output goes to `stdoutFd` when given,
// else it is captured like standard error; standard input comes from
// `stdinFd` when given.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                            const std::vector<std::pair<std::string, std::string>>& env = {}, int stdoutFd = -1,
                            int stdinFd = -1) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(stdinFd >= 0 ? stdinFd : null, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    for (int fd : {null, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    if (stdoutFd > 2) ::close(stdoutFd);
    if (stdinFd > 2) ::close(stdinFd);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

// Makes a user file with our own fixture maker; `args` are its options.
inline void MakeUsers(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZELTO_MKUSERS};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult made = RunProgram(argv, dir);
  if (made.status != 0) throw std::runtime_error("zelto-mkusers failed: " + made.err);
}

// Makes "users.dat" in `dir` from table text in the fixture maker's format.
inline void MakeUsersFromTable(const std::string& dir, const std::string& table) {
  WriteFile(dir + "/users.tsv", table);
  MakeUsers(dir, {"-o", "users.dat", "users.tsv"});
}

inline void WriteConfig(const std::string& dir, const std::string& user, const std::string& ansi,
                        const std::string& plain) {
  WriteFile(dir + "/zelto.cfg", user + "\r\n" + ansi + "\r\n" + plain + "\r\n");
}

inline RunResult RunZelto(const std::string& dir, int stdoutFd = -1, int stdinFd = -1) {
  return RunProgram({ZELTO_BIN}, dir, {}, stdoutFd, stdinFd);
}

// The lines of a text with CR LF ends, without their ends; `clean` tells
// whether every line end was CR LF and the text ended with one.
inline std::vector<std::string> SplitLines(const std::string& text, bool* clean = nullptr) {
  std::vector<std::string> lines;
  bool ok = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cr = text.find("\r\n", start);
    if (cr == std::string::npos) {
      ok = false;
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 2;
  }
  for (const std::string& line : lines)
    if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) ok = false;
  if (clean != nullptr) *clean = ok;
  return lines;
}

// The text without its ECMA-48 control sequences (ESC '[' parameters final byte).
inline std::string StripEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace zelto::testing
