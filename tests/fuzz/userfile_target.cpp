// Fuzz target: a whole run on a fuzzed user file. The run ends the process
// (it exits through _exit), so each input runs in a forked child with no
// terminal, standard output on a pipe and standard error in a file; the
// parent checks how it ended. Only two endings are right for a regular user
// file of any bytes: a complete run (status 0, nothing on standard output or
// standard error, no work file left), or the census finding a partial record
// ("Runtime error 100 at 0002:0103." and one line of words about the user
// file).
// Anything else, a signal included, is a crash of the target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "run/run_sequence.hpp"
#include "scratch.hpp"

namespace {

constexpr const char* kWorkFiles[] = {"ul.dat",       "call.dat",     "post.dat",   "ulqsort.dat",
                                      "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"};

[[noreturn]] void Broken(const std::string& what, const std::string& out) {
  std::fprintf(stderr, "zelto user file fuzz: %s; standard output \"%s\"\n", what.c_str(), out.c_str());
  std::abort();
}

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = zelto::fuzz::Scratch("userfile");
  auto in = [&folder](const char* name) { return folder + "/" + name; };
  for (const char* name : kWorkFiles) ::unlink(in(name).c_str());
  ::unlink(in("ansi.txt").c_str());
  ::unlink(in("plain.txt").c_str());
  ::unlink(in("stderr.txt").c_str());
  static const char kConfig[] = "users.dat\r\nansi.txt\r\nplain.txt\r\n";
  zelto::fuzz::PutFile(in("zelto.cfg"), reinterpret_cast<const unsigned char*>(kConfig), sizeof kConfig - 1);
  zelto::fuzz::PutFile(in("users.dat"), data, size);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) Broken("pipe", "");
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) Broken("fork", "");
  if (pid == 0) {
    ::setsid();
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    int null = ::open("/dev/null", O_RDONLY);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || ::dup2(err, 2) < 0) ::_exit(125);
    ::dup2(null, 0);
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (null > 2) ::close(null);
    zelto::platform::process::Start();
    zelto::RunSequence();
    zelto::platform::process::Exit(0);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
    if (got < 0) continue;  // EINTR
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A sanitizer's report is in the child's standard error too.
  const std::string err = Slurp(in("stderr.txt"));
  if (WIFSIGNALED(status)) Broken("killed by signal " + std::to_string(WTERMSIG(status)) + ": " + err, out);
  const int code = WEXITSTATUS(status);
  if (code == 0) {
    if (!out.empty()) Broken("a complete run wrote to standard output", out);
    if (!err.empty()) Broken("a complete run wrote to standard error: " + err, out);
    for (const char* name : kWorkFiles)
      if (Exists(in(name))) Broken(std::string(name) + " left after a complete run", out);
    if (!Exists(in("ansi.txt")) || !Exists(in("plain.txt"))) Broken("a bulletin is missing", out);
  } else if (code != 100 || out != "Runtime error 100 at 0002:0103.\r\n") {
    Broken("exit status " + std::to_string(code) + ": " + err, out);
  } else if (err.rfind("zelto: cannot read the user file \"users.dat\": ", 0) != 0 ||
             err.find('\n') != err.size() - 1) {
    Broken("the words are not one line about the user file: " + err, out);
  }
  return 0;
}
