// Fuzz target: a whole run, in process, with no terminal, in a folder made
// from the input (userfile_case.hpp): a user file of up to a few thousand
// users, a zelto.cfg that sends the bulletins to files of several kinds of
// name or to standard output, and now and then a run that cannot end
// well: a user file cut short or missing, a bulletin that cannot be made,
// a bulletin path that names a file the run only reads. The run is held to
// the tests' literal reference: its exit status and standard output (the
// bulletins sent there, the report), one line of words on standard error
// after a failure and none after a complete run, and every file the folder
// holds afterwards: the bulletins byte for byte, yesterday's where the run
// stopped before replacing them, the eight work files record by record
// where a failure keeps them, and nothing else. Anything else is a crash of
// the target, and so is a sanitizer finding anywhere in the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/work_files.hpp"
#include "platform/process.hpp"
#include "run/run_sequence.hpp"
#include "run_here.hpp"
#include "scratch.hpp"
#include "userfile_case.hpp"
#include "userfile_run.hpp"

namespace {

namespace userfile = zelto::fuzz::userfile;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "zelto user file fuzz: %s\n", what.c_str());
  std::abort();
}

// What main does.
void WholeRun() {
  zelto::platform::process::Start();
  zelto::RunSequence();
  zelto::platform::process::Exit(0);
}

std::size_t RecordSizeOf(const std::string& name) {
  if (name == zelto::work_file::kUploadStats || name == zelto::work_file::kCallStats ||
      name == zelto::work_file::kPostStats)
    return zelto_test::oracle::kStatRecordSize;
  if (name == zelto::work_file::kTotals || name == zelto::work_file::kTopFifteen)
    return zelto_test::oracle::kTotalRecordSize;
  if (name == zelto::work_file::kUploadRanking || name == zelto::work_file::kCallRanking ||
      name == zelto::work_file::kPostRanking)
    return zelto_test::oracle::kRankedRecordSize;
  return 0;
}

// Of a work file's name field only the length byte and the characters it
// counts mean anything; every other file is compared byte for byte.
bool Same(const std::string& name, const std::string& expected, const std::string& actual) {
  const std::size_t record = RecordSizeOf(name);
  if (record == 0 || expected.size() != actual.size()) return expected == actual;
  for (std::size_t at = 0; at + record <= expected.size(); at += record) {
    const std::size_t length =
        static_cast<unsigned char>(expected[at]) < 36 ? static_cast<unsigned char>(expected[at]) : 36;
    if (std::memcmp(&expected[at], &actual[at], 1 + length) != 0 ||
        std::memcmp(&expected[at + 37], &actual[at + 37], record - 37) != 0)
      return false;
  }
  return true;
}

std::string Shown(const std::string& text, std::size_t from = 0) {
  std::string shown;
  for (char c : text.substr(from < text.size() ? from : text.size(), 200)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return text.size() > from + 200 ? shown + "..." : shown;
}

// Where `actual` first differs from `expected`, and both from there.
std::string Difference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  const std::string sizes = actual.size() == expected.size()
                                ? std::to_string(actual.size()) + " bytes as expected"
                                : std::to_string(actual.size()) + " bytes, not " + std::to_string(expected.size());
  return sizes + ", first different at byte " + std::to_string(at) + ": from byte " + std::to_string(from) + " \"" +
         Shown(actual, from) + "\", not \"" + Shown(expected, from) + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const userfile::Case c = userfile::Decode(data, size);
  const std::string& folder = zelto::fuzz::Scratch("userfile");
  userfile::Prepare(folder, c);
  const zelto::fuzz::RunEnding ending = zelto::fuzz::RunHere(folder, WholeRun);
  const userfile::Expected expected = userfile::Expect(c, zelto::work_file::kWorkFiles);

  if (ending.status != expected.status)
    Broken("exit status " + std::to_string(ending.status) + ", not " + std::to_string(expected.status) +
           "; standard output \"" + Shown(ending.out) + "\", standard error \"" + Shown(ending.err) + "\"");
  if (ending.out != expected.out) Broken("standard output of " + Difference(ending.out, expected.out));
  if (expected.status == 0 ? ending.err != expected.err
                           : ending.err.rfind("zelto: ", 0) != 0 || ending.err.find('\n') != ending.err.size() - 1)
    Broken("standard error \"" + Shown(ending.err) + "\" after exit status " + std::to_string(ending.status));

  const zelto::fuzz::FolderFiles actual = zelto::fuzz::Snapshot(folder);
  for (const auto& [name, bytes] : expected.files) {
    const auto found = actual.find(name);
    if (found == actual.end()) Broken("\"" + Shown(name) + "\" missing after the run");
    if (!Same(name, bytes, found->second)) Broken("\"" + Shown(name) + "\" of " + Difference(found->second, bytes));
  }
  for (const auto& [name, bytes] : actual)
    if (!expected.files.contains(name)) Broken("\"" + Shown(name) + "\" left after the run");
  return 0;
}
