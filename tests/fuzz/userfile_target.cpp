// Fuzz target: a whole run on a fuzzed user file, in process, with no
// terminal. Only two endings are right for a regular user file of any bytes:
// a complete run (status 0, nothing on standard output or standard error, no
// work file left, both bulletins there), or the census finding a partial
// record ("Runtime error 100 at 0002:0103." and one line of words about the
// user file). Anything else is a crash of the target, and so is a sanitizer
// finding anywhere in the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/work_files.hpp"
#include "platform/process.hpp"
#include "run/run_sequence.hpp"
#include "run_here.hpp"
#include "scratch.hpp"

namespace {

[[noreturn]] void Broken(const std::string& what, const std::string& out) {
  std::fprintf(stderr, "zelto user file fuzz: %s; standard output \"%s\"\n", what.c_str(), out.c_str());
  std::abort();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// What main does.
void WholeRun() {
  zelto::platform::process::Start();
  zelto::RunSequence();
  zelto::platform::process::Exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = zelto::fuzz::Scratch("userfile");
  auto in = [&folder](const char* name) { return folder + "/" + name; };
  for (const char* name : zelto::work_file::kWorkFiles) ::unlink(in(name).c_str());
  ::unlink(in("ansi.txt").c_str());
  ::unlink(in("plain.txt").c_str());
  static const char kConfig[] = "users.dat\r\nansi.txt\r\nplain.txt\r\n";
  zelto::fuzz::PutFile(in("zelto.cfg"), reinterpret_cast<const unsigned char*>(kConfig), sizeof kConfig - 1);
  zelto::fuzz::PutFile(in("users.dat"), data, size);

  const zelto::fuzz::RunEnding ending = zelto::fuzz::RunHere(folder, WholeRun);
  if (ending.status == 0) {
    if (!ending.out.empty()) Broken("a complete run wrote to standard output", ending.out);
    if (!ending.err.empty()) Broken("a complete run wrote to standard error: " + ending.err, ending.out);
    for (const char* name : zelto::work_file::kWorkFiles)
      if (Exists(in(name))) Broken(std::string(name) + " left after a complete run", ending.out);
    if (!Exists(in("ansi.txt")) || !Exists(in("plain.txt"))) Broken("a bulletin is missing", ending.out);
  } else if (ending.status != 100 || ending.out != "Runtime error 100 at 0002:0103.\r\n") {
    Broken("exit status " + std::to_string(ending.status) + ": " + ending.err, ending.out);
  } else if (ending.err.rfind("zelto: cannot read the user file \"users.dat\": ", 0) != 0 ||
             ending.err.find('\n') != ending.err.size() - 1) {
    Broken("the words are not one line about the user file: " + ending.err, ending.out);
  }
  return 0;
}
