// Helpers shared by the ranking tests: scratch folders, whole-program runs,
// user files made with zelto-mkusers, and record-by-record comparison of
// work files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelto_test {

using Bytes = std::vector<unsigned char>;

// A folder of its own under a fresh mkdtemp() parent, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string parent_;
  std::string path_;
};

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// Runs `argv` in `dir` with no terminal and no standard input, with the extra
// environment entries "NAME=VALUE" added to ours.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& extraEnvironment = {});

// One user of a table for zelto-mkusers. `patches` are raw "OFFSET=HEX"
// patches separated by tabs, applied after the record is made.
struct TableUser {
  std::string name;
  std::int64_t uploads = 0;
  std::int64_t calls = 0;
  std::int64_t posts = 0;
  std::string patches;
};

// Writes "users.dat" in `dir` from a table, every name byte escaped so that
// any byte (tab, '#', '@') survives the table format.
void MakeUserFileFromTable(const ScratchDir& dir, const std::vector<TableUser>& users);
// Writes "users.dat" in `dir` with zelto-mkusers' random generator.
void MakeRandomUserFile(const ScratchDir& dir, std::size_t count, std::uint64_t seed, const std::string& mix);

inline constexpr std::size_t kWorkFileCount = 8;
inline constexpr std::array<const char*, kWorkFileCount> kWorkFileNames = {
    "ul.dat", "call.dat", "post.dat", "ulqsort.dat", "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"};
inline constexpr std::array<std::size_t, kWorkFileCount> kWorkRecordSizes = {41, 41, 41, 45, 45, 45, 53, 53};

std::size_t WorkFileIndex(const std::string& name);

// Runs the fault-seam build over "users.dat" in `dir`, stopped at its first
// delete so that all eight work files stay behind, and checks that it got
// that far. Gives the work files, nullopt for one that does not exist.
using WorkFileSet = std::array<std::optional<Bytes>, kWorkFileCount>;
WorkFileSet RunUntilCleanUp(const ScratchDir& dir);

std::optional<Bytes> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

std::int32_t Int32At(const Bytes& bytes, std::size_t offset);
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value);

// A name field's text as a readable string: printable bytes as they are,
// others as \xNN.
std::string ShowName(const unsigned char* field);

// Compares two work files of `recordSize`-byte records, record by record,
// ignoring the bytes of each name field after the name's length.
::testing::AssertionResult SameWorkFile(const std::string& fileName, const Bytes& expected, const Bytes& actual,
                                        std::size_t recordSize);

}  // namespace zelto_test
