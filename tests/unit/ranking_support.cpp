/*
 * Turns tables of users into a user file, runs the program on it and reads back what it leaves, so
 * that tests can compare work files record by record. A test makes `users.dat` in its scratch
 * directory first, then calls RunUntilCleanUp, which stops the run at its clean-up and returns the
 * work files as bytes. The integer and name helpers decode those bytes, and SameWorkFile uses them
 * to describe the records that differ. Throughout, a record is a length byte, 36 name bytes, then
 * four-byte integers from byte 37 on.
 */
#include "ranking_support.hpp"

#include <sstream>

#include "support/process.hpp"

namespace zelto_test {
namespace {

std::string Hex2(unsigned value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 0xF], kHex[value & 0xF]};
}

// Every byte as \xNN: the table format gives tab, '#' and '@' meanings of
// their own, and a name may hold any byte.
std::string EscapeName(const std::string& name) {
  std::string out;
  for (char c : name) out += "\\x" + Hex2(static_cast<unsigned char>(c));
  return out;
}

std::string ShowRecord(const Bytes& file, std::size_t at, std::size_t recordSize) {
  std::ostringstream out;
  out << "{len " << static_cast<unsigned>(file[at]) << " \"" << ShowName(&file[at]) << "\"";
  // The record size alone decides how many fields are shown: 45 bytes give two, at 37 and 41.
  for (std::size_t offset = 37; offset + 4 <= recordSize; offset += 4) out << ", " << Int32At(file, at + offset);
  out << "}";
  return out.str();
}

}  // namespace

void MakeUserFileFromTable(const Scratch& dir, const std::vector<TableUser>& users) {
  std::string table = "# made by the ranking tests\n";
  for (const TableUser& user : users) {
    // "Bob" goes into the table as \x42\x6F\x62; an empty name leaves the first column empty.
    table += EscapeName(user.name) + "\t" + std::to_string(user.uploads) + "\t" + std::to_string(user.calls) + "\t" +
             std::to_string(user.posts);
    if (!user.patches.empty()) table += "\t" + user.patches;
    table += "\n";
  }
  WriteFile(dir / "users.dat", zelto::testing::UserFile(table));
}

std::size_t WorkFileIndex(const std::string& name) {
  for (std::size_t i = 0; i < kWorkFileCount; ++i)
    if (name == kWorkFileNames[i]) return i;
  // The failure is recorded without ending the test, so 0 is returned to keep the caller's array
  // index in range.
  ADD_FAILURE() << "no work file named " << name;
  return 0;
}

WorkFileSet RunUntilCleanUp(const Scratch& dir) {
  zelto::testing::WriteConfig(dir.path(), "users.dat", "ansi.txt", "plain.txt");
  zelto::testing::Ending run =
      zelto::testing::Spawn({ZELTO_FAULTY, dir.path(), {zelto::testing::CleanUpDeletionFails(1)}});
  // The first delete of the clean-up fails: every stage before it has run
  // and every work file is still there.
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.out, "Runtime error 002 at 000F:0107.\r\n");
  WorkFileSet files;
  // A file that does not exist stays nullopt, which keeps it apart from one of zero bytes, as a
  // ranking of no users is.
  for (std::size_t i = 0; i < kWorkFileCount; ++i) files[i] = ReadBytes(dir / kWorkFileNames[i]);
  return files;
}

std::optional<Bytes> ReadBytes(const std::string& path) {
  if (!zelto::testing::Exists(path)) return std::nullopt;
  const std::string bytes = zelto::testing::ReadFile(path);
  return Bytes(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  zelto::testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::int32_t Int32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Lowest byte first in the file, so the loop runs from the last byte down: 2C 01 00 00 gives
  // 300. The sum is unsigned so that shifting into the top bit is well defined.
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes[offset + i];
  return static_cast<std::int32_t>(value);
}

// Overwrites four bytes in place; `bytes` must already reach offset + 4.
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  auto raw = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(raw >> (8 * i));
}

std::string ShowName(const unsigned char* field) {
  // A length byte above 36 shows the whole field: "Pat" under length 50 comes out as Pat and 33
  // times \x00.
  std::size_t length = field[0] < 36 ? field[0] : 36;
  std::string out;
  for (std::size_t i = 1; i <= length; ++i) {
    unsigned char c = field[i];
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') out += static_cast<char>(c);
    else out += "\\x" + Hex2(c);
  }
  return out;
}

::testing::AssertionResult SameWorkFile(const std::string& fileName, const Bytes& expected, const Bytes& actual,
                                        std::size_t recordSize) {
  // Equal sizes come first, because the loop below indexes both files by the size of `expected`.
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << fileName << ": " << actual.size() << " bytes, expected " << expected.size()
                                         << " (" << expected.size() / recordSize << " records)";
  if (expected.size() % recordSize != 0)
    return ::testing::AssertionFailure() << fileName << ": " << expected.size() << " bytes is not whole records";
  int shown = 0;
  std::ostringstream differences;
  for (std::size_t at = 0; at < expected.size(); at += recordSize) {
    // The length byte, the name's own bytes, then every field after the
    // name: what lies between the name's end and byte 37 means nothing.
    bool same = expected[at] == actual[at];
    std::size_t length = expected[at] < 36 ? expected[at] : 36;
    same = same && std::equal(&expected[at + 1], &expected[at + 1 + length], &actual[at + 1]);
    same = same && std::equal(&expected[at + 37], &expected[at + recordSize], &actual[at + 37]);
    if (same) continue;
    // Every differing record is counted, but only the first five are printed.
    if (shown++ < 5)
      differences << "\n  record " << at / recordSize << ": got " << ShowRecord(actual, at, recordSize) << ", expected "
                  << ShowRecord(expected, at, recordSize);
  }
  if (shown == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fileName << ": " << shown << " records differ" << differences.str();
}

}  // namespace zelto_test
