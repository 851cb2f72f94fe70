// Records: the name store, name equality, and the little-endian fields of a
// user record as they arrive in the work files of a whole run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/records.hpp"
#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace {

using namespace zelto::testing;
using zelto::NameField;

// Checks how a name is stored and compared and how integers are read from bytes, first on fields
// built in memory, then on the work files of a whole run. The fixture writes a table of three
// users and a configuration, and runs the program with its first clean-up deletion failing.
// RecordOf then cuts one record out of a kept file and ValueAt decodes four of its bytes. The
// tests that read records assert status 2 first, as another ending would not show that the files
// were kept.
NameField Name(std::uint8_t length, const std::string& text) {
  NameField name;
  name.length = length;
  // The copy is bounded by the field, not by length, so a length byte of 255 can sit over a text
  // that fits.
  std::memcpy(name.text.data(), text.data(), text.size() < name.text.size() ? text.size() : name.text.size());
  return name;
}

// Reads length characters without a bound, so the field must already hold a length of at most 36.
std::string Text(const NameField& name) { return {name.text.data(), name.length}; }

TEST(StoreName, KeepsAtMost36Characters) {
  const std::string long40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  struct Case {
    std::uint8_t length;
    std::size_t kept;
  } cases[] = {{40, 36}, {36, 36}, {29, 29}, {1, 1}, {0, 0}, {255, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length byte " + std::to_string(c.length));
    // Filling the target with '#' first makes a stray write visible: after length 29, the last 7
    // characters must still be '#'.
    NameField into = Name(36, std::string(36, '#'));
    zelto::StoreName(into, Name(c.length, long40));
    EXPECT_EQ(into.length, c.kept);
    EXPECT_EQ(Text(into), long40.substr(0, c.kept));
    // Bytes after the kept text are left as they were.
    EXPECT_EQ(std::string(into.text.data() + c.kept, 36 - c.kept), std::string(36 - c.kept, '#'));
  }
}

TEST(SameName, LengthAndBytesOfTheTextOnly) {
  struct Case {
    NameField a;
    NameField b;
    bool same;
  } cases[] = {
      {Name(3, "Bob"), Name(3, "Bob"), true},
      {Name(3, "Bob"), Name(3, "BOB"), false},
      {Name(3, "Bob"), Name(4, "Bob "), false},
      {Name(3, "Bob\x01xyz"), Name(3, "Bob\xFFqrs"), true},  // what follows the text is no part of it
      {Name(0, "abc"), Name(0, "xyz"), true},
      {Name(0, ""), Name(1, " "), false},
      {Name(36, std::string(36, 'x')), Name(36, std::string(35, 'x') + "y"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.a) + " / " + Text(c.b));
    EXPECT_EQ(zelto::SameName(c.a, c.b), c.same);
    EXPECT_EQ(zelto::SameName(c.b, c.a), c.same);
  }
}

TEST(LittleEndian, SignedAndUnsignedReadings) {
  zelto::Word16 calls;
  calls.bytes = {0xFF, 0xFF};
  EXPECT_EQ(calls.get(), 65535);
  zelto::Int32 uploads;
  uploads.bytes = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(uploads.get(), -1);
  // The lowest byte comes first, so the 0x80 at the end sets the sign bit and nothing else.
  uploads.bytes = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(uploads.get(), INT32_MIN);
  uploads.set(0x12345678);
  EXPECT_EQ(uploads.bytes, (std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
}

// A whole run of the fault-seam build that stops at the first deletion of
// its clean-up, so that every work file stays to be looked at.
class KeptWorkFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A patch overwrites raw bytes of the finished record: the uploads start at 409, the calls at
    // 427, and 0 is the name's length byte, where hex 28 is 40.
    WriteFile(dir_ / "users.dat", UserFile("# uploads FF FF FF FF, calls FF FF\n"
                                           "All Ones\t0\t0\t7\t409=FFFFFFFF\t427=FFFF\n"
                                           "# a length byte of 40 over a 45-character name\n"
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs\t5\t6\t8\t0=28\n"
                                           "# a length byte of 0\n"
                                           "Nobody\t3\t2\t1\t0=00\n"));
    WriteConfig(dir_.path(), "users.dat", "ansi.ans", "plain.txt");
    run_ = Spawn({ZELTO_FAULTY, dir_.path(), {CleanUpDeletionFails(1)}});
  }

  // Record `index` of a work file of `size`-byte records.
  std::string RecordOf(const char* file, std::size_t size, std::size_t index) {
    return ReadFile(dir_ / file).substr(index * size, size);
  }
  static std::int32_t ValueAt(const std::string& record, std::size_t offset) {
    zelto::Int32 value;
    std::memcpy(value.bytes.data(), record.data() + offset, 4);
    return value.get();
  }

  Scratch dir_;
  Ending run_;
};

TEST_F(KeptWorkFiles, StopAtCleanUpKeepsAllEight) {
  EXPECT_EQ(run_.status, 2);
  EXPECT_EQ(run_.out, "Runtime error 002 at 000F:0107.\r\n");
  for (const char* name : kWorkFileNames) EXPECT_TRUE(Exists(dir_ / name)) << name;
  EXPECT_EQ(std::filesystem::file_size(dir_ / "ul.dat"), 3u * 41u);
  // The last table has 15 records even for three users, 795 bytes in all.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "top15q.dat"), 15u * 53u);
}

TEST_F(KeptWorkFiles, CallsAreUnsignedAndUploadsSigned) {
  ASSERT_EQ(run_.status, 2);
  // Offset 37 follows the length byte and 36 characters; two FF bytes widen to 65535 here, while
  // four give -1 below.
  EXPECT_EQ(ValueAt(RecordOf("call.dat", 41, 0), 37), 65535);
  EXPECT_EQ(ValueAt(RecordOf("ul.dat", 41, 0), 37), -1);
  EXPECT_EQ(ValueAt(RecordOf("post.dat", 41, 0), 37), 7);
}

TEST_F(KeptWorkFiles, NamesAreStoredAtMost36Long) {
  ASSERT_EQ(run_.status, 2);
  for (const char* file : {"ul.dat", "call.dat", "post.dat"}) {
    SCOPED_TRACE(file);
    std::string first = RecordOf(file, 41, 0);
    // The literal is split because the A would otherwise be read as another hex digit of \x08.
    EXPECT_EQ(first.substr(0, 9), std::string("\x08"
                                              "All Ones"));
    std::string second = RecordOf(file, 41, 1);
    EXPECT_EQ(static_cast<unsigned char>(second[0]), 36);
    EXPECT_EQ(second.substr(1, 36), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
    EXPECT_EQ(RecordOf(file, 41, 2)[0], '\0');
  }
}

}  // namespace
