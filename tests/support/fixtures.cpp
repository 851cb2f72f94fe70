/*
 * Makes the inputs of a test run and reads back what it leaves. The two user-file functions share
 * one path: a child process writes the file in a scratch folder and its bytes come back as a
 * string. The small table's bulletins build on that path, adding a configuration and a run of the
 * program itself. The report functions mirror each other, one formatting the failure line and the
 * other taking it apart by fixed positions.
 */
#include "support/fixtures.hpp"

#include <cstdio>
#include <stdexcept>

#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// A null `table` means that the arguments alone say what to make; an empty table is still written
// and passed on.
std::string MadeInScratch(std::vector<std::string> arguments, const std::string* table) {
  Scratch scratch("mkusers");
  if (table != nullptr) {
    WriteFile(scratch / "table.txt", *table);
    arguments.push_back("table.txt");
  }
  arguments.insert(arguments.end(), {"-o", "users.dat"});
  MakeUsers(scratch.path(), arguments);
  return ReadFile(scratch / "users.dat");
}

}  // namespace

void MakeUsers(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  Launch launch(ZELTO_MKUSERS, folder);
  launch.arguments = arguments;
  Ending ending = Spawn(launch);
  if (!ending.Exited(0)) throw std::runtime_error("zelto-mkusers failed: " + ending.Describe());
}

std::string UserFile(const std::string& table) { return MadeInScratch({}, &table); }

std::string RandomUserFile(std::size_t count, const std::string& mix, std::uint64_t seed) {
  return MadeInScratch({"--random", std::to_string(count), "--mix", mix, "--seed", std::to_string(seed)}, nullptr);
}

std::string Config(const std::string& users, const std::string& ansi, const std::string& plain) {
  return users + "\r\n" + ansi + "\r\n" + plain + "\r\n";
}

void WriteConfig(const std::filesystem::path& folder, const std::string& users, const std::string& ansi,
                 const std::string& plain) {
  WriteFile(folder / "zelto.cfg", Config(users, ansi, plain));
}

// The text around `location` takes 24 bytes, so one of more than 39 characters is cut short,
// losing the line end first.
std::string Report(int number, const std::string& location) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Runtime error %03d at %s.\r\n", number, location.c_str());
  return buffer;
}

std::string Explanation(const std::string& words, const std::filesystem::path& folder) {
  if (words.empty()) return "";
  std::string line = "zelto: " + words + "\n";
  const std::string mark = "{folder}";
  // Only the first mark is replaced, and only then must `folder` exist, since canonical throws for
  // a missing path.
  if (std::size_t at = line.find(mark); at != std::string::npos)
    line.replace(at, mark.size(), std::filesystem::canonical(folder).string());
  return line;
}

std::optional<ParsedReport> ParseReport(const std::string& text) {
  // "Runtime error NNN at SSSS:FFOO.\r\n" is 33 bytes.
  static const std::string kHead = "Runtime error ";
  if (text.size() != 33 || text.compare(0, kHead.size(), kHead) != 0) return std::nullopt;
  // Capital hex digits alone are accepted: "01A0" gives 416, "01a0" is refused.
  auto digits = [&text](std::size_t at, std::size_t count, int base, unsigned& value) {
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
  unsigned number = 0;
  unsigned stage = 0;
  unsigned file = 0;
  unsigned op = 0;
  if (!digits(14, 3, 10, number) || text.compare(17, 4, " at ") != 0 || !digits(21, 4, 16, stage) || text[25] != ':' ||
      !digits(26, 2, 16, file) || !digits(28, 2, 16, op) || text.compare(30, 3, ".\r\n") != 0)
    return std::nullopt;
  return ParsedReport{static_cast<int>(number), stage, file, op};
}

const Bulletins& SmallTableBulletins() {
  // A throw leaves the static unset, so the next caller makes the run again.
  static const Bulletins bulletins = [] {
    Scratch run("small-table");
    WriteFile(run / "users.dat", UserFile(kSmallTable));
    WriteConfig(run.path(), "users.dat", "ansi.txt", "plain.txt");
    Ending ending = Spawn({ZELTO_BIN, run.path()});
    if (!ending.Exited(0)) throw std::runtime_error("the small table's run failed: " + ending.Describe());
    // Plain comes first here, as the struct declares it, though the configuration names the ANSI
    // file first; swapped strings would still compile.
    return Bulletins{ReadFile(run / "plain.txt"), ReadFile(run / "ansi.txt")};
  }();
  return bulletins;
}

}  // namespace zelto::testing
