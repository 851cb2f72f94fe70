// The in-process runs of the fuzz targets start each input exactly as a new
// process would. Two checks, for ctest:
//
// 1. Every input of the user-file corpus, in order and then in the reverse
//    order, so that each follows others of every kind (complete runs,
//    failure stops in every stage, past the 1024 users), runs whole in this
//    process and then as a new zelto process in the same folder made anew:
//    exit status, standard output, standard error and every byte of every
//    file left in the folder must be the same, and after the fresh start
//    that comes before the next run no descriptor of the run is open.
// 2. Every piece of the program's writable static storage in this program,
//    as its symbol table lists it, is one the fresh start makes anew (it is
//    enlisted by the end of the runs above) or one of the few below, each
//    with the reason it needs no renewal.
//
//   zelto_fresh_start ZELTO CORPUS-FOLDER
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/ending.hpp"
#include "platform/process.hpp"
#include "platform/run_state.hpp"
#include "run/run_sequence.hpp"
#include "run_here.hpp"
#include "scratch.hpp"
#include "userfile_case.hpp"
#include "userfile_run.hpp"

namespace {

namespace fuzz = zelto::fuzz;

// Static storage of the program that the fresh start leaves alone, and why
// a run finds nothing of an earlier one in it.
constexpr const char* kNotRenewed[][2] = {
    {"zelto::platform::ending::gRebound", "set by the in-process caller around each run"},
    {"zelto::platform::ending::gReboundStatus", "set by the ending before the jump back"},
    {"zelto::platform::(anonymous namespace)::gEntries", "the fresh start's own list of states"},
    {"zelto::platform::(anonymous namespace)::gCount", "the fresh start's own list of states"},
    {"zelto::platform::system::(anonymous namespace)::gHandled", "written whole at every start"},
    {"zelto::platform::system::(anonymous namespace)::gEvents", "written whole at every start"},
    {"zelto::platform::system::(anonymous namespace)::gGiven", "written whole at every start"},
    {"zelto::platform::system::(anonymous namespace)::gDeferring", "written at every start"},
    {"zelto::platform::system::(anonymous namespace)::gNoted", "written at every start"},
    {"zelto::platform::system::(anonymous namespace)::gNotedByKernel", "written at every start"},
    {"zelto::platform::system::(anonymous namespace)::gRaisedAgain", "written at every start"},
    {"zelto::platform::system::(anonymous namespace)::gConsoleOutput", "emptied at every opening of the console"},
    {"zelto::(anonymous namespace)::gWorkArea", "every stage writes what it looks at in it before looking"},
    {"zelto::platform::system::(anonymous namespace)::ListFolder(char const*, void (*)(char const*, void*), void*)::"
     "entries",
     "every listing reads what it looks at into it first"},
};

int gFailures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "zelto fresh start: %s\n", what.c_str());
  ++gFailures;
}

void WholeRun() {
  zelto::platform::process::Start();
  zelto::RunSequence();
  zelto::platform::process::Exit(0);
}

std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return open;
  const std::string own = std::to_string(::dirfd(folder));
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != own) open.insert(name);
  }
  ::closedir(folder);
  return open;
}

// zelto in `folder` as a new process with no terminal, as cron starts it.
fuzz::RunEnding Fresh(const std::string& zelto, const std::string& folder) {
  int out = ::memfd_create("zelto-out", MFD_CLOEXEC);
  int err = ::memfd_create("zelto-err", MFD_CLOEXEC);
  if (out < 0 || err < 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::setsid();
    int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(120);
    ::close(input);
    ::alarm(120);  // a run that hangs ends by the alarm and fails the check
    ::execl(zelto.c_str(), zelto.c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  fuzz::RunEnding ending;
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  auto take = [](int fd) {
    std::string text;
    char buffer[65536];
    ssize_t got;
    for (off_t at = 0; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got)
      text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
  };
  ending.out = take(out);
  ending.err = take(err);
  return ending;
}

void CompareRuns(const std::string& zelto, const std::string& folder, const std::filesystem::path& input) {
  const std::string bytes = fuzz::GetFile(input);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const fuzz::userfile::Case c = fuzz::userfile::Decode(data, bytes.size());
  const std::string name = input.filename().string();

  fuzz::userfile::Prepare(folder, c);
  const std::set<std::string> before = OpenDescriptors();
  const fuzz::RunEnding here = fuzz::RunHere(folder, WholeRun);
  // A run stopped by a failure leaves its files open, as a process does
  // until the system closes them; the fresh start before the next run lets
  // go of them.
  zelto::platform::FreshStart();
  for (const std::string& fd : OpenDescriptors())
    if (!before.contains(fd)) {
      char target[4096] = {};
      (void)::readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof target - 1);
      Fail(name + ": descriptor " + fd + " of the in-process run still open after the fresh start, on " + target);
    }
  const fuzz::FolderFiles hereFiles = fuzz::Snapshot(folder);

  fuzz::userfile::Prepare(folder, c);
  const fuzz::RunEnding fresh = Fresh(zelto, folder);
  const fuzz::FolderFiles freshFiles = fuzz::Snapshot(folder);

  if (here.status != fresh.status)
    Fail(name + ": exit status " + std::to_string(here.status) + " in process, " + std::to_string(fresh.status) +
         " in a new process");
  if (here.out != fresh.out) Fail(name + ": standard output differs from a new process's");
  if (here.err != fresh.err)
    Fail(name + ": standard error \"" + here.err + "\", a new process's \"" + fresh.err + "\"");
  for (const auto& [file, content] : freshFiles) {
    const auto found = hereFiles.find(file);
    if (found == hereFiles.end()) Fail(name + ": \"" + file + "\" made by a new process only");
    else if (found->second != content) Fail(name + ": \"" + file + "\" differs from a new process's");
  }
  for (const auto& [file, content] : hereFiles)
    if (!freshFiles.contains(file)) Fail(name + ": \"" + file + "\" left by the in-process run only");
}

// The program's writable static objects, by name and address, from this
// program's own symbol table.
struct Symbol {
  std::string name;
  std::uintptr_t address;
  std::uintptr_t size;
};

std::vector<Symbol> WritableStatics() {
  std::vector<Symbol> symbols;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return symbols;
  self[length] = '\0';
  std::FILE* table = ::popen(("objdump -t -C '" + std::string(self) + "'").c_str(), "r");
  if (table == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, table) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "ADDRESS FLAGS SECTION<tab>SIZE NAME"
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos || text.find(" O ") == std::string::npos) continue;
    const std::string left = text.substr(0, tab);
    const std::string section = left.substr(left.rfind(' ') + 1);
    if (section != ".data" && section != ".bss") continue;
    const std::string right = text.substr(tab + 1);
    const std::size_t space = right.find(' ');
    if (space == std::string::npos) continue;
    std::string name = right.substr(space);
    name.erase(0, name.find_first_not_of(' '));
    if (name.rfind("zelto::", 0) != 0 || name.rfind("zelto::fuzz::", 0) == 0) continue;
    symbols.push_back({name, static_cast<std::uintptr_t>(std::strtoull(left.c_str(), nullptr, 16)),
                       static_cast<std::uintptr_t>(std::strtoull(right.c_str(), nullptr, 16))});
  }
  ::pclose(table);
  return symbols;
}

void CheckStatics() {
  const std::vector<Symbol> symbols = WritableStatics();
  // Where this program was loaded: the address of a symbol as it runs, less
  // its address in the table.
  const auto known = std::find_if(symbols.begin(), symbols.end(),
                                  [](const Symbol& s) { return s.name == "zelto::platform::ending::gRebound"; });
  if (known == symbols.end()) {
    Fail("objdump lists none of the program's static storage");
    return;
  }
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(&zelto::platform::ending::gRebound) - known->address;
  std::set<std::uintptr_t> enlisted;
  for (int i = 0; zelto::platform::Enlisted(i) != nullptr; ++i)
    enlisted.insert(reinterpret_cast<std::uintptr_t>(zelto::platform::Enlisted(i)));
  for (const Symbol& symbol : symbols) {
    if (enlisted.contains(base + symbol.address)) continue;
    const bool known_ = std::any_of(std::begin(kNotRenewed), std::end(kNotRenewed),
                                    [&symbol](const auto& entry) { return symbol.name == entry[0]; });
    if (!known_)
      Fail("\"" + symbol.name + "\" (" + std::to_string(symbol.size) +
           " bytes) is static storage that the fresh start does not make anew");
  }
  std::printf("%zu pieces of static storage, %zu of them made anew by the fresh start\n", symbols.size(),
              enlisted.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zelto_fresh_start ZELTO CORPUS-FOLDER\n");
    return 2;
  }
  const std::string zelto = std::filesystem::absolute(argv[1]).string();
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "zelto fresh start: no inputs in %s\n", argv[2]);
    return 2;
  }
  std::vector<std::filesystem::path> order = inputs;
  order.insert(order.end(), inputs.rbegin(), inputs.rend());
  const std::string& folder = fuzz::Scratch("fresh-start");
  // What the harness itself keeps for all runs, made before the first.
  fuzz::LeaveTerminal();
  fuzz::KeepReportsOnScreen();
  for (const auto& input : order) CompareRuns(zelto, folder, input);
  CheckStatics();
  std::printf("%zu runs in process, each the same as in a new process: %s\n", order.size(),
              gFailures == 0 ? "yes" : "NO");
  return gFailures == 0 ? 0 : 1;
}
