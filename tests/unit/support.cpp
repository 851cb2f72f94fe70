/*
 * Makes user files, runs the real programs as child processes and turns their work files into
 * bytes the ranking tests can compare. A table or a random request goes through the fixture maker
 * into "users.dat"; RunUntilCleanUp then writes a configuration beside it, runs the fault build
 * there and reads the work files back for SameWorkFile. The scratch directory ties these steps
 * together, so it has to outlive them, and the user file has to be made before the run. A failed
 * fork, file write or fixture maker is recorded as a test failure, after which the caller carries
 * on.
 */
#include "support.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace zelto_test {
namespace {

// A missing file reads as empty text, which covers a child that ended before opening its output
// files.
std::string Slurp(const std::string& path) {
  std::optional<Bytes> bytes = ReadFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string Hex2(unsigned value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 0xF], kHex[value & 0xF]};
}

// Every byte as \xNN: the table format gives tab, '#' and '@' meanings of
// their own, and a name may hold any byte.
std::string EscapeName(const std::string& name) {
  std::string out;
  // Two digits for every byte, so "A#" becomes \x41\x23 and a following character cannot be taken
  // into the escape.
  for (char c : name) out += "\\x" + Hex2(static_cast<unsigned char>(c));
  return out;
}

// ASSERT_EQ needs a void function and returns from this one alone, so a caller continues without a
// usable "users.dat".
void RunMkusers(const ScratchDir& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {ZELTO_MKUSERS};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessResult made = RunProcess(argv, dir.path());
  ASSERT_EQ(made.exitCode, 0) << "zelto-mkusers failed: " << made.standardError;
}

std::string ShowRecord(const Bytes& file, std::size_t at, std::size_t recordSize) {
  std::ostringstream out;
  out << "{len " << static_cast<unsigned>(file[at]) << " \"" << ShowName(&file[at]) << "\"";
  // The fields after the name start at byte 37, four bytes each: one in a 41-byte record, two in
  // 45 bytes, four in 53.
  for (std::size_t offset = 37; offset + 4 <= recordSize; offset += 4) out << ", " << Int32At(file, at + offset);
  out << "}";
  return out.str();
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zelto-ranking-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  parent_ = buffer.data();
  // Tests work one level below the created directory; removing the parent also takes away anything
  // a run puts beside "run".
  path_ = parent_ + "/run";
  std::filesystem::create_directory(path_);
}

ScratchDir::~ScratchDir() {
  // Empty when mkdtemp failed, in which case there is nothing to remove.
  if (parent_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(parent_, ignored);
}

// Output goes to files rather than pipes, so the child cannot block on a full pipe while the
// parent waits for it. `dir` should be absolute: the child opens the output paths after changing
// into it. argv[0] must be a path, since execve does not search PATH.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& extraEnvironment) {
  ProcessResult result;
  const std::string outPath = dir + "/.stdout";
  const std::string errPath = dir + "/.stderr";

  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls are made.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // A ZELTO_FAULT set in the calling shell would otherwise change every run. `extraEnvironment`
    // is added after this filter, so its own ZELTO_ entries get through.
    if (text.rfind("ZELTO_", 0) == 0) continue;  // only what the test asks for
    environment.push_back(text);
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> env;
  // Pointers are taken once `environment` is complete; adding to it later could move the strings
  // and leave them dangling.
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (child == 0) {
    // A session of its own: no controlling terminal, so the console stays
    // silent, as in CI.
    ::setsid();
    // The child leaves through _exit, so it does not return into the test or flush buffers copied
    // from the parent. Status 126 means the setup failed, 127 that the program could not be
    // started.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves exitCode at its initial value.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.standardOutput = Slurp(outPath);
  result.standardError = Slurp(errPath);
  // Removed once read, so that the directory shows what the program itself left.
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

void MakeUserFileFromTable(const ScratchDir& dir, const std::vector<TableUser>& users) {
  std::string table = "# made by the ranking tests\n";
  for (const TableUser& user : users) {
    table += EscapeName(user.name) + "\t" + std::to_string(user.uploads) + "\t" + std::to_string(user.calls) + "\t" +
             std::to_string(user.posts);
    // Patches go in unescaped, because their tabs are column separators of the table.
    if (!user.patches.empty()) table += "\t" + user.patches;
    table += "\n";
  }
  WriteFile(dir.file("users.txt"), Bytes(table.begin(), table.end()));
  RunMkusers(dir, {"-o", "users.dat", "users.txt"});
}

void MakeRandomUserFile(const ScratchDir& dir, std::size_t count, std::uint64_t seed, const std::string& mix) {
  RunMkusers(dir, {"--random", std::to_string(count), "--seed", std::to_string(seed), "--mix", mix, "-o",
                   "users.dat"});
}

std::size_t WorkFileIndex(const std::string& name) {
  for (std::size_t i = 0; i < kWorkFileCount; ++i)
    if (name == kWorkFileNames[i]) return i;
  ADD_FAILURE() << "no work file named " << name;
  // Still a valid index, so a caller can go on subscripting after the failure is recorded.
  return 0;
}

WorkFileSet RunUntilCleanUp(const ScratchDir& dir) {
  const std::string config = "users.dat\r\nansi.txt\r\nplain.txt\r\n";
  WriteFile(dir.file("zelto.cfg"), Bytes(config.begin(), config.end()));
  ProcessResult run = RunProcess({ZELTO_FAULTY}, dir.path(), {"ZELTO_FAULT=1:ENOENT:delete"});
  // The first delete of the clean-up fails: every stage before it has run
  // and every work file is still there.
  EXPECT_EQ(run.exitCode, 2) << run.standardOutput << run.standardError;
  EXPECT_EQ(run.standardOutput, "Runtime error 002 at 000F:0107.\r\n");
  WorkFileSet files;
  // Stored in the order of kWorkFileNames, which makes WorkFileIndex the way to find an entry by
  // name.
  for (std::size_t i = 0; i < kWorkFileCount; ++i) files[i] = ReadFile(dir.file(kWorkFileNames[i]));
  return files;
}

std::optional<Bytes> ReadFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return std::nullopt;
  Bytes bytes;
  unsigned char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(in);
  return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a failed write. Its
  // result counts because buffered bytes may fail only when flushed.
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  if (!ok) ADD_FAILURE() << "cannot write " << path;
}

std::int32_t Int32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Runs from the last byte to the first: 78 56 34 12 gives 0x12345678. The caller must make sure
  // that four bytes exist at `offset`.
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes[offset + i];
  return static_cast<std::int32_t>(value);
}

void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  auto raw = static_cast<std::uint32_t>(value);
  // Overwrites four bytes that must already be there; the vector is not enlarged.
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(raw >> (8 * i));
}

std::string ShowName(const unsigned char* field) {
  std::size_t length = field[0] < 36 ? field[0] : 36;
  std::string out;
  for (std::size_t i = 1; i <= length; ++i) {
    unsigned char c = field[i];
    // Backslash and quote are escaped too, so a literal "\x41" in a name cannot be mistaken for an
    // escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') out += static_cast<char>(c);
    else out += "\\x" + Hex2(c);
  }
  return out;
}

::testing::AssertionResult SameWorkFile(const std::string& fileName, const Bytes& expected, const Bytes& actual,
                                        std::size_t recordSize) {
  // Equal sizes let one offset serve both files in the loop below.
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << fileName << ": " << actual.size() << " bytes, expected "
                                         << expected.size() << " (" << expected.size() / recordSize << " records)";
  if (expected.size() % recordSize != 0)
    return ::testing::AssertionFailure() << fileName << ": " << expected.size() << " bytes is not whole records";
  int shown = 0;
  std::ostringstream differences;
  for (std::size_t at = 0; at < expected.size(); at += recordSize) {
    // The length byte, the name's own bytes, then every field after the
    // name: what lies between the name's end and byte 37 means nothing.
    bool same = expected[at] == actual[at];
    // Taken from `expected` alone: if the length bytes differ, `same` is already false and the
    // comparisons below are skipped.
    std::size_t length = expected[at] < 36 ? expected[at] : 36;
    same = same && std::equal(&expected[at + 1], &expected[at + 1 + length], &actual[at + 1]);
    same = same && std::equal(&expected[at + 37], &expected[at + recordSize], &actual[at + 37]);
    if (same) continue;
    // Each differing record is counted, but just the first five are described.
    if (shown++ < 5)
      differences << "\n  record " << at / recordSize << ": got " << ShowRecord(actual, at, recordSize)
                  << ", expected " << ShowRecord(expected, at, recordSize);
  }
  if (shown == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fileName << ": " << shown << " records differ" << differences.str();
}

}  // namespace zelto_test
