// Helpers of the ranking tests on top of the shared test support: user
// tables with any byte in a name, the work files as bytes, and
// record-by-record comparison of work files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.hpp"
#include "support/scratch.hpp"

namespace zelto_test {

using Bytes = std::vector<unsigned char>;

using zelto::testing::kWorkFileCount;
using zelto::testing::kWorkFileNames;
using zelto::testing::RandomUserFile;
using zelto::testing::Scratch;
using zelto::testing::WriteFile;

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
void MakeUserFileFromTable(const Scratch& dir, const std::vector<TableUser>& users);

inline constexpr std::array<std::size_t, kWorkFileCount> kWorkRecordSizes = {41, 41, 41, 45, 45, 45, 53, 53};

std::size_t WorkFileIndex(const std::string& name);

// Runs the fault-seam build over "users.dat" in `dir`, stopped at its first
// delete so that all eight work files stay behind, and checks that it got
// that far. Gives the work files, nullopt for one that does not exist.
using WorkFileSet = std::array<std::optional<Bytes>, kWorkFileCount>;
WorkFileSet RunUntilCleanUp(const Scratch& dir);

// A whole file as bytes, nullopt when there is none.
std::optional<Bytes> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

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
