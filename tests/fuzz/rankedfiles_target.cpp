// Fuzz target: the totals and the top-fifteen stages on fuzzed ranked work
// files, as a damaged or foreign folder would hold them, in process, held
// to the tests' literal reference of the two stages. The input is a header
// of six bytes (the user count, the sizes of "ulqsort.dat" and
// "calqsort.dat", 16-bit little-endian each) and the files' bytes, the rest
// going to "posqsort.dat". Both stages complete and give the reference's
// "totalq.dat" and "top15q.dat", or the totals stage stops with
// "Runtime error 100" at the read of the file whose partial record the
// reference meets first, with the reference's totals so far on disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/census.hpp"
#include "common/work_files.hpp"
#include "oracle.hpp"
#include "platform/process.hpp"
#include "ranking/top_fifteen.hpp"
#include "ranking/totals.hpp"
#include "run_here.hpp"
#include "scratch.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
namespace oracle = zelto_test::oracle;
namespace work_file = zelto::work_file;

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "zelto ranked files fuzz: %s\n", what.c_str());
  std::abort();
}

std::optional<Bytes> Read(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  Bytes bytes;
  unsigned char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

// Record by record; of a name field only the length byte and the characters
// it counts mean anything.
void Compare(const char* name, const Bytes& expected, const std::optional<Bytes>& actual) {
  if (!actual) Broken(std::string(name) + " is missing");
  if (actual->size() != expected.size())
    Broken(std::string(name) + " holds " + std::to_string(actual->size()) + " bytes, not " +
           std::to_string(expected.size()));
  constexpr std::size_t kRecord = oracle::kTotalRecordSize;
  for (std::size_t at = 0; at < expected.size(); at += kRecord) {
    const unsigned char* want = expected.data() + at;
    const unsigned char* got = actual->data() + at;
    std::size_t length = want[0] < 36 ? want[0] : 36;
    if (std::memcmp(want, got, 1 + length) != 0 ||
        std::memcmp(want + oracle::kNameFieldSize, got + oracle::kNameFieldSize, kRecord - oracle::kNameFieldSize) != 0)
      Broken(std::string(name) + ": record " + std::to_string(at / kRecord) + " differs");
  }
}

std::int32_t gCount = 0;

void TotalsAndTopFifteen() {
  zelto::gUserCount = gCount;
  zelto::TotalsStage();
  zelto::SelectTopFifteen();
  zelto::platform::process::Exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return -1;  // not kept in the corpus
  auto word = [data](std::size_t at) { return static_cast<std::size_t>(data[at] | (data[at + 1] << 8)); };
  gCount = static_cast<std::int32_t>(word(0) % (zelto::kMaxUsers + 1));
  const unsigned char* rest = data + 6;
  std::size_t left = size - 6;
  Bytes files[3];
  for (std::size_t i = 0; i < 2; ++i) {
    std::size_t take = word(2 + 2 * i) < left ? word(2 + 2 * i) : left;
    files[i].assign(rest, rest + take);
    rest += take;
    left -= take;
  }
  files[2].assign(rest, rest + left);

  const std::string& folder = zelto::fuzz::Scratch("rankedfiles");
  auto in = [&folder](const char* name) { return folder + "/" + name; };
  ::unlink(in(work_file::kTotals).c_str());
  ::unlink(in(work_file::kTopFifteen).c_str());
  const char* names[3] = {work_file::kUploadRanking, work_file::kCallRanking, work_file::kPostRanking};
  for (std::size_t i = 0; i < 3; ++i) zelto::fuzz::PutFile(in(names[i]), files[i].data(), files[i].size());

  const zelto::fuzz::RunEnding ending = zelto::fuzz::RunHere(folder, TotalsAndTopFifteen);
  const oracle::TotalsEnding expected = oracle::TotalsAndTopFifteen(files[0], files[1], files[2]);
  if (expected.shortReadFile == 0) {
    if (ending.status != 0 || !ending.out.empty())
      Broken("exit status " + std::to_string(ending.status) + " with \"" + ending.out +
             "\" where both stages complete");
    Compare(work_file::kTopFifteen, expected.topFifteen, Read(in(work_file::kTopFifteen)));
  } else {
    const std::string report = "Runtime error 100 at 000A:0" + std::to_string(expected.shortReadFile) + "03.\r\n";
    if (ending.status != 100 || ending.out != report)
      Broken("exit status " + std::to_string(ending.status) + " with \"" + ending.out + "\", not " + report);
    if (Read(in(work_file::kTopFifteen))) Broken("top15q.dat made after a failed totals stage");
  }
  Compare(work_file::kTotals, expected.totals, Read(in(work_file::kTotals)));
  return 0;
}
