// The inputs and outputs of a whole run: user files made by our own
// zelto-mkusers, zelto.cfg, the names of the work files, and the one-line
// failure report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelto::testing {

// Runs zelto-mkusers in `folder` with `arguments`; throws when it fails.
void MakeUsers(const std::filesystem::path& folder, const std::vector<std::string>& arguments);
// The bytes of the user file zelto-mkusers makes from table text in its own
// format, or with its random generator.
std::string UserFile(const std::string& table);
std::string RandomUserFile(std::size_t count, const std::string& mix, std::uint64_t seed);

// A configuration file of three CR LF lines, as text or written to
// "zelto.cfg" in `folder`.
std::string Config(const std::string& users, const std::string& ansi, const std::string& plain);
void WriteConfig(const std::filesystem::path& folder, const std::string& users, const std::string& ansi,
                 const std::string& plain);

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

// What a complete run makes of the small table: its two bulletins, made
// once per test program by a plain run of zelto.
struct Bulletins {
  std::string plain, ansi;
};
const Bulletins& SmallTableBulletins();

// The eight work files, in the order the run makes them.
inline constexpr std::size_t kWorkFileCount = 8;
inline constexpr std::array<const char*, kWorkFileCount> kWorkFileNames = {
    "ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"};

// The failure seam's setting (zelto-faulty) that fails the clean-up's
// deletion of work file `k`, counted from 1, with the system error `kind`:
// in a folder where no work file was left, the first removal of its name
// (a name found missing is not cleared before the file is made).
inline std::string CleanUpDeletion(std::size_t k, const std::string& kind = "ENOENT") {
  return "1:" + kind + ":remove:" + kWorkFileNames[k - 1];
}
inline std::string CleanUpDeletionFails(std::size_t k, const std::string& kind = "ENOENT") {
  return "ZELTO_FAULT_CALL=" + CleanUpDeletion(k, kind);
}

// "Runtime error NNN at SSSS:FFOO.\r\n" for a number and location.
std::string Report(int number, const std::string& location);

// The line on standard error that explains a failure: "zelto: ", `words`
// with {folder} standing for `folder` as the run sees it, and a line end;
// "" for no words.
std::string Explanation(const std::string& words, const std::filesystem::path& folder);

// The parts of a failure report; nullopt unless `text` is exactly one report.
struct ParsedReport {
  int number;
  unsigned stage;
  unsigned file;
  unsigned op;
};
std::optional<ParsedReport> ParseReport(const std::string& text);

}  // namespace zelto::testing
