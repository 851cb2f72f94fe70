// Input that a BBS really produces, or that a sysop's mistake puts where the
// user file or zelto.cfg should be. Each row is a whole run that must end
// with status 0 or with one proper failure report; never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

#include "support/fixtures.hpp"
#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

enum class Expect {
  kComplete,          // status 0, nothing on standard output, both bulletins written
  kCompleteToOutput,  // status 0, the bulletins on standard output
  kReport,            // exactly `report`
  kEither,            // status 0, or one report whose number is the status
};

// One run: setup changes a folder that already holds a small user file and the usual zelto.cfg, so
// a row writes just what differs. The report is compared for kReport alone and stays empty
// elsewhere.
struct Row {
  const char* name;
  std::function<void(const fs::path&)> setup;  // writes users.dat (and more) into the folder
  Expect expect;
  std::string report;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in messages instead
// of the bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void Users(const fs::path& folder, const std::string& table) { WriteFile(folder / "users.dat", UserFile(table)); }

// One table line with tabs between the fields: Line("Zero", 0, 0, 0) gives the name and three
// zeros. The patches field and its tab are left out when empty.
std::string Line(const std::string& name, long long uploads, long long calls, long long posts,
                 const std::string& patches = "") {
  return name + "\t" + std::to_string(uploads) + "\t" + std::to_string(calls) + "\t" + std::to_string(posts) +
         (patches.empty() ? "" : "\t" + patches) + "\n";
}

// Two upper-case digits, zero-filled, for values up to 255: 37 gives "25" and 10 gives "0A".
std::string Hex(unsigned byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", byte);
  return buffer;
}

const Row kRows[] = {
    {"NameLengthBytes37To255",
     [](const fs::path& folder) {
       std::string table;
       // The length goes into the patch text while the name itself stays short. For 37 the line
       // has the name "Caller 37", 111 uploads, 3 calls, 2 posts and the patch "0=25".
       for (unsigned length = 37; length <= 255; ++length)
         table += Line("Caller " + std::to_string(length), length * 3, length % 17, length % 5, "0=" + Hex(length));
       Users(folder, table);
     },
     Expect::kComplete, ""},
    {"NamesOf255Characters",
     [](const fs::path& folder) {
       std::string table;
       // Twenty names, each one letter from A to T repeated 255 times; the first user has zero in
       // all three figures.
       for (int k = 0; k < 20; ++k) table += Line(std::string(255, static_cast<char>('A' + k)), k, k, k);
       Users(folder, table);
     },
     Expect::kComplete, ""},
    {"NamesOfControlAndHighBytes",
     [](const fs::path& folder) {
       std::string table;
       // Eight names cover the byte values in blocks of 32. Each byte is written as four
       // characters, so a full block takes 128 and stays below the limit of 144. The first block
       // loses tab, LF and CR and keeps 29 bytes.
       for (unsigned start = 0; start < 256; start += 32) {
         std::string name;
         for (unsigned byte = start; byte < start + 32 && name.size() < 36 * 4; ++byte)
           if (byte != '\t' && byte != '\n' && byte != '\r') name += "\\x" + Hex(byte);
         table += Line(name, start, start / 8, start / 16);
       }
       // The doubled backslash puts the escape as text into the table, not the byte itself. These
       // names carry terminal sequences, and the next one a line end and a Control-Z.
       table += Line("\\x1B[2J\\x1B[31mRED", 5, 5, 5);
       table += Line("line\\x0D\\x0Aend\\x1A", 6, 6, 6);
       Users(folder, table);
     },
     Expect::kComplete, ""},
    {"AllZeroRecords",
     [](const fs::path& folder) { Users(folder, "@zero\n" + Line("Alice", 1, 2, 3) + "@zero\n@zero\n"); },
     Expect::kComplete, ""},
    {"OnlyAllZeroRecords", [](const fs::path& folder) { Users(folder, "@zero\n@zero\n@zero\n"); }, Expect::kComplete,
     ""},
    {"AllOnesRecords",
     [](const fs::path& folder) { Users(folder, "@ones\n" + Line("Alice", 1, 2, 3) + "@ones\n@ones\n"); },
     Expect::kComplete, ""},
    {"UploadsAtBothLimits",
     [](const fs::path& folder) {
       // The uploads sit at and next to the ends of a signed 32-bit number, and 65535 is the
       // largest unsigned 16-bit value. The LL suffix matches the long long parameter.
       Users(folder, Line("Max", 2147483647, 1, 1) + Line("Min", -2147483648LL, 1, 1) +
                         Line("NearMax", 2147483646, 0, 0) + Line("MinusOne", -1, 65535, 65535) +
                         Line("Zero", 0, 0, 0) + "@header Sysop\t2147483647\t65535\t65535\n");
     },
     Expect::kComplete, ""},
    {"NoUsers", [](const fs::path& folder) { Users(folder, ""); }, Expect::kComplete, ""},
    {"ManyTies", [](const fs::path& folder) { WriteFile(folder / "users.dat", RandomUserFile(600, "ties", 3)); },
     Expect::kComplete, ""},
    {"Exactly1024Users",
     [](const fs::path& folder) { WriteFile(folder / "users.dat", RandomUserFile(1024, "extreme", 4)); },
     Expect::kComplete, ""},
    {"OneUserTooMany",
     [](const fs::path& folder) { WriteFile(folder / "users.dat", RandomUserFile(1025, "realistic", 5)); },
     Expect::kComplete, ""},
    {"A100000RecordUserFile",
     [](const fs::path& folder) { WriteFile(folder / "users.dat", RandomUserFile(100000, "extreme", 6)); },
     Expect::kComplete, ""},
    {"UserFileIsAFolder",
     [](const fs::path& folder) {
       // The ordinary file must go first, since create_directory cannot put a folder where a file
       // has the name.
       fs::remove(folder / "users.dat");
       fs::create_directory(folder / "users.dat");
     },
     Expect::kReport, Report(5, "0002:0101")},
    {"UserFileIsAFifoWithNoWriter",
     [](const fs::path& folder) {
       // mkfifo fails on a name that exists, so the ordinary file is removed first. A plain
       // blocking open for reading would wait here for a writer; the row expects a report instead.
       fs::remove(folder / "users.dat");
       ASSERT_EQ(::mkfifo((folder / "users.dat").c_str(), 0666), 0);
     },
     Expect::kReport, Report(100, "0002:0103")},
    {"UserFileIsDevNull",
     [](const fs::path& folder) { WriteFile(folder / "zelto.cfg", Config("/dev/null", "ansi.txt", "plain.txt")); },
     Expect::kReport, Report(100, "0002:0103")},
    // zelto.cfg.
    {"ConfigEmpty",
     // Every path empty: the user file is standard input, here /dev/null.
     [](const fs::path& folder) { WriteFile(folder / "zelto.cfg", ""); }, Expect::kReport, Report(100, "0002:0103")},
    {"ConfigBinary",
     [](const fs::path& folder) {
       // 1024 bytes in four rounds. As 7 is odd, each round holds all 256 values once, in a
       // scattered order: the first begins 00 07 0E, the second 01 08 0F.
       std::string bytes;
       for (int round = 0; round < 4; ++round)
         for (unsigned byte = 0; byte < 256; ++byte)
           bytes += static_cast<char>((byte * 7 + static_cast<unsigned>(round)) & 0xFF);
       WriteFile(folder / "zelto.cfg", bytes);
     },
     Expect::kEither, ""},
    {"ConfigBinaryWithAUserFile",
     [](const fs::path& folder) {
       // The CR after the name is followed by 0x01, not LF, and the loop leaves out further CRs,
       // so the first CR LF comes after the loop. 0x1A is left out because it would end the
       // configuration early.
       std::string bytes = "users.dat\r";
       for (unsigned byte = 1; byte < 256; ++byte)
         if (byte != '\r' && byte != 0x1A) bytes += static_cast<char>(byte);
       WriteFile(folder / "zelto.cfg", bytes + "\r\n\xFF\xFE\r\n");
       Users(folder, Line("Alice", 1, 2, 3));
     },
     Expect::kEither, ""},
    {"ConfigWithoutAnyLineEnd",
     // One line only: both bulletins go to standard output.
     [](const fs::path& folder) { WriteFile(folder / "zelto.cfg", "users.dat"); }, Expect::kCompleteToOutput, ""},
    {"ConfigWithLineFeedsOnly",
     // An LF is no line end: the first line is the whole file, a path that
     // names nothing.
     [](const fs::path& folder) { WriteFile(folder / "zelto.cfg", "users.dat\nansi.txt\nplain.txt\n"); },
     Expect::kReport, Report(2, "0002:0101")},
    {"ConfigEndsAtControlZ",
     [](const fs::path& folder) {
       // The literal is split after \x1A because the "a" of "ansi.txt" is a hex digit and would
       // otherwise be read as part of the escape. With the text ending at that byte, the two
       // bulletin paths are empty.
       WriteFile(folder / "zelto.cfg",
                 "users.dat\r\n\x1A"
                 "ansi.txt\r\nplain.txt\r\n");
     },
     Expect::kCompleteToOutput, ""},
    {"ConfigLinesOf300Characters",
     [](const fs::path& folder) {
       // The first line is also 300 characters: 9 for the name and 291 zero bytes, at which a C
       // string ends. The other two are longer than the 255 bytes that common Linux file systems
       // allow in a name, yet the run must complete.
       WriteFile(folder / "zelto.cfg", "users.dat" + std::string(291, '\0') + "\r\n" + std::string(300, 'a') + "\r\n" +
                                           std::string(300, 'b') + "\r\n");
     },
     Expect::kComplete, ""},
};

class AwkwardInput : public ::testing::TestWithParam<Row> {};

// Lays down the usual files, lets the row change them, runs zelto once and judges the ending by
// the row's expectation. The checks on leftover work files and on the user file's bytes follow for
// whichever expectation applied.
TEST_P(AwkwardInput, EndsWellOrWithAReport) {
  const Row& row = GetParam();
  Scratch scratch("input");
  WriteFile(scratch / "users.dat", UserFile(kSmallTable));
  WriteFile(scratch / "zelto.cfg", Config("users.dat", "ansi.txt", "plain.txt"));
  row.setup(scratch.path());
  // A failed ASSERT inside setup leaves just the lambda, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  // Reading is limited to a regular file: a folder has no bytes to read, and opening the FIFO
  // would block the test.
  const std::string before = fs::is_regular_file(scratch / "users.dat") ? ReadFile(scratch / "users.dat") : "";

  Ending ending = Spawn({ZELTO_BIN, scratch.path()});
  // A hang or a signal is ruled out first, so that the status below can be taken as an exit
  // status.
  ASSERT_FALSE(ending.hung) << ending.Describe();
  ASSERT_FALSE(ending.signalled) << ending.Describe();
  std::vector<std::string> listing = Listing(scratch.path());
  auto present = [&](const std::string& name) {
    return std::find(listing.begin(), listing.end(), name) != listing.end();
  };
  switch (row.expect) {
    case Expect::kComplete:
      EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
      EXPECT_EQ(ending.out, "");
      // Rows that write their own zelto.cfg may name other paths, so the two files are looked for
      // just when the usual configuration is still there.
      if (ReadFile(scratch / "zelto.cfg") == Config("users.dat", "ansi.txt", "plain.txt")) {
        EXPECT_TRUE(present("plain.txt"));
        EXPECT_TRUE(present("ansi.txt"));
      }
      break;
    case Expect::kCompleteToOutput:
      EXPECT_TRUE(ending.Exited(0)) << ending.Describe();
      // ESC and "[" open an ANSI control sequence, which tells the ANSI bulletin from plain text.
      EXPECT_NE(ending.out.find("\x1b["), std::string::npos) << "the ANSI bulletin is on standard output";
      break;
    case Expect::kReport:
      EXPECT_EQ(ending.out, row.report);
      // The exit status must repeat the report's number, for example 100 for Report(100,
      // "0002:0103").
      EXPECT_EQ(ending.status, ParseReport(row.report)->number);
      break;
    case Expect::kEither:
      // Status 0 is accepted as it is; another status needs output that parses as one report with
      // the same number.
      if (ending.status != 0) {
        std::optional<ParsedReport> report = ParseReport(ending.out);
        ASSERT_TRUE(report) << ending.Describe();
        EXPECT_EQ(report->number, ending.status);
      }
      break;
  }
  if (ending.status == 0) {
    // Checked after a complete run alone, because a run that stops with a report may leave work
    // files behind.
    for (const char* name : kWorkFileNames) EXPECT_FALSE(present(name)) << name << " left after a complete run";
  }
  if (fs::is_regular_file(scratch / "users.dat")) {
    EXPECT_EQ(ReadFile(scratch / "users.dat"), before) << "the user file changed";
  }
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AwkwardInput, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zelto::testing
