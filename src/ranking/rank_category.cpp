#include "ranking/rank_category.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/record_reader.hpp"
#include "platform/work_file_writer.hpp"

namespace zelto {

platform::PerRun<std::array<StatRecord, kMaxUsers>> gSlotTable;

namespace {

struct Ranking {
  Stage stage;
  std::string_view message;
  const char* source;
  const char* ranked;
};

constexpr Ranking kRankings[] = {
    {Stage::kUploadRanking, "Calculating Upload Quality Points... ", work_file::kUploadStats,
     work_file::kUploadRanking},
    {Stage::kCallRanking, "Calculating Call Quality Points... ", work_file::kCallStats, work_file::kCallRanking},
    {Stage::kPostRanking, "Calculating Post Quality Points... ", work_file::kPostStats, work_file::kPostRanking},
};

// Every ranking numbers its two files alike.
constexpr int kSourceFile = FileOf(Stage::kUploadRanking, Subject::kWorkFile, work_file::kUploadStats);
constexpr int kRankedFile = FileOf(Stage::kUploadRanking, Subject::kWorkFile, work_file::kUploadRanking);
static_assert(kSourceFile == FileOf(Stage::kCallRanking, Subject::kWorkFile, work_file::kCallStats) &&
              kSourceFile == FileOf(Stage::kPostRanking, Subject::kWorkFile, work_file::kPostStats) &&
              kRankedFile == FileOf(Stage::kCallRanking, Subject::kWorkFile, work_file::kCallRanking) &&
              kRankedFile == FileOf(Stage::kPostRanking, Subject::kWorkFile, work_file::kPostRanking));

// A record in the running selection, with the order it was read in. The
// table ranks by value, highest first, and of equal values the later record
// first; that order is (value, order) descending.
struct Candidate {
  StatRecord record;
  std::uint64_t order;
  std::int32_t value;
};

bool RanksBelow(const Candidate& a, const Candidate& b) {
  return a.value != b.value ? a.value < b.value : a.order < b.order;
}

// A reversed comparison puts the lowest-ranked candidate on top of the heap.
bool HeapOrder(const Candidate& a, const Candidate& b) { return RanksBelow(b, a); }

struct Sorting {
  platform::RecordReader source;
  platform::WorkFileWriter ranked;
  RankedStatRecord place;
  // The best user-count records seen so far, as a heap whose top is the one
  // that drops out next. A record enters while there is room; after that it
  // enters when it is at least as good as the top, because a later record
  // beats an earlier one of the same value.
  std::array<Candidate, kMaxUsers> best;
};
platform::PerRun<Sorting> gSorting;

}  // namespace

void RankCategory(Category category) {
  const Ranking& ranking = kRankings[static_cast<int>(category)];
  const auto slots = static_cast<std::size_t>(*gUserCount);
  platform::console::SetAttribute(14);
  platform::console::Write(ranking.message);

  Check(gSorting->source.Open(ranking.source, sizeof(StatRecord)), ranking.stage, kSourceFile);
  for (std::size_t i = 0; i < slots; ++i) gSlotTable[i].value.set(0);
  platform::console::SetAttribute(13);
  platform::console::Write("Sorting... ");

  std::size_t kept = 0;
  std::uint64_t order = 0;
  for (;;) {
    bool atEnd = false;
    Check(gSorting->source.AtEnd(atEnd), ranking.stage, kSourceFile);
    if (atEnd) break;
    // Read where it lies: most records are looked at for their value alone.
    const unsigned char* at = nullptr;
    Check(gSorting->source.ReadInBuffer(at), ranking.stage, kSourceFile);
    Int32 field;
    std::memcpy(&field, at + offsetof(StatRecord, value), sizeof field);
    const std::int32_t value = field.get();
    ++order;
    // Every slot value is 0 or more, so a negative value finds no place.
    if (value < 0 || slots == 0) continue;
    if (kept == slots && value < gSorting->best[0].value) continue;
    Candidate candidate{{}, order, value};
    std::memcpy(&candidate.record, at, sizeof candidate.record);
    if (kept < slots) {
      gSorting->best[kept++] = candidate;
      std::push_heap(gSorting->best.begin(), gSorting->best.begin() + static_cast<std::ptrdiff_t>(kept), HeapOrder);
    } else {
      std::pop_heap(gSorting->best.begin(), gSorting->best.begin() + static_cast<std::ptrdiff_t>(kept), HeapOrder);
      gSorting->best[kept - 1] = candidate;
      std::push_heap(gSorting->best.begin(), gSorting->best.begin() + static_cast<std::ptrdiff_t>(kept), HeapOrder);
    }
  }
  Check(gSorting->source.Close(), ranking.stage, kSourceFile);

  // Placing a record shifts the slots below it down by one, so with fewer
  // records than slots the untouched slots end up behind them in their old
  // order: slots 1 to n - k move to k + 1 to n, values already 0.
  std::memmove(gSlotTable->data() + kept, gSlotTable->data(), (slots - kept) * sizeof(StatRecord));
  std::sort(gSorting->best.begin(), gSorting->best.begin() + static_cast<std::ptrdiff_t>(kept),
            [](const Candidate& a, const Candidate& b) { return RanksBelow(b, a); });
  for (std::size_t i = 0; i < kept; ++i) gSlotTable[i] = gSorting->best[i].record;

  Check(gSorting->ranked.Create(ranking.ranked, sizeof(RankedStatRecord)), ranking.stage, kRankedFile);
  std::int32_t points = *gUserCount;
  for (std::size_t i = 0; i < slots; ++i) {
    StoreName(gSorting->place.name, gSlotTable[i].name);
    gSorting->place.value = gSlotTable[i].value;
    gSorting->place.points.set(points--);
    Check(gSorting->ranked.Write(&gSorting->place), ranking.stage, kRankedFile);
  }
  Check(gSorting->ranked.Close(), ranking.stage, kRankedFile);

  platform::console::SetAttribute(12);
  platform::console::Write("Done!");
  platform::console::LineEnd();
}

}  // namespace zelto
