#include "ranking/rank_category.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_area.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/record_reader.hpp"
#include "ranking/best_records.hpp"

namespace zelto {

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

struct Sorting {
  platform::RecordReader source;
  RankedStatRecord place;
};
platform::PerRun<Sorting> gSorting;

// The rankings' part of the work area, taken by the upload ranking and held
// by the two after it.
struct RankingTables {
  BestRecords best;
  // The names of the records kept, at their places.
  std::array<NameField, kMaxUsers> kept;
  // The slot table's names. A ranking writes its slots from it, and the next
  // one starts from what it wrote: a slot that no record reaches keeps the
  // name the ranking before left there.
  std::array<NameField, kMaxUsers> slots;
  unsigned char source[kWorkFilePiece];
};

}  // namespace

void RankCategory(Category category) {
  const Ranking& ranking = kRankings[static_cast<int>(category)];
  const auto slots = static_cast<std::size_t>(*gUserCount);
  platform::console::SetAttribute(14);
  platform::console::Write(ranking.message);

  // The upload ranking comes first in a run: its slots start with no names,
  // as the program starts.
  RankingTables& tables =
      category == Category::kUploads ? TakeWorkArea<RankingTables>() : HeldWorkArea<RankingTables>();
  if (category == Category::kUploads) std::memset(static_cast<void*>(tables.slots.data()), 0, sizeof tables.slots);
  platform::RecordReader& source = gSorting->source;
  platform::WorkFileWriter& rankedFile = *gWorkFile;
  RankedStatRecord& place = gSorting->place;
  source.UseBuffer(tables.source, sizeof tables.source);
  Check(source.Open(ranking.source, sizeof(StatRecord)), ranking.stage, kSourceFile);
  platform::console::SetAttribute(13);
  platform::console::Write("Sorting... ");

  tables.best.Start(slots);
  for (;;) {
    bool atEnd = false;
    Check(source.AtEnd(atEnd), ranking.stage, kSourceFile);
    if (atEnd) break;
    // Read where they lie: most records are looked at for their value alone.
    const unsigned char* at = nullptr;
    std::size_t records = 0;
    Check(source.ReadRecordsInBuffer(at, records), ranking.stage, kSourceFile);
    for (; records > 0; --records, at += sizeof(StatRecord)) {
      Int32 field;
      std::memcpy(&field, at + offsetof(StatRecord, value), sizeof field);
      const std::int32_t value = field.get();
      // Every slot value is 0 or more, so a negative value finds no place.
      std::size_t keptAt = 0;
      if (value >= 0 && tables.best.Take(value, keptAt)) std::memcpy(&tables.kept[keptAt], at, sizeof(NameField));
    }
  }
  Check(source.Close(), ranking.stage, kSourceFile);

  // Placing a record shifts the slots below it down by one, so with fewer
  // records than slots the untouched slots end up behind them in their old
  // order: slots 1 to n - k move to k + 1 to n, their values 0.
  const std::size_t kept = tables.best.Count();
  tables.best.Sort();
  std::memmove(tables.slots.data() + kept, tables.slots.data(), (slots - kept) * sizeof(NameField));
  for (std::size_t i = 0; i < kept; ++i) tables.slots[i] = tables.kept[tables.best.Place(i)];

  Check(rankedFile.Create(ranking.ranked, sizeof(RankedStatRecord)), ranking.stage, kRankedFile);
  std::int32_t points = *gUserCount;
  for (std::size_t i = 0; i < slots; ++i) {
    StoreName(place.name, tables.slots[i]);
    place.value.set(i < kept ? tables.best.Value(i) : 0);
    place.points.set(points--);
    Check(rankedFile.WriteRecord(place), ranking.stage, kRankedFile);
  }
  Check(rankedFile.Close(), ranking.stage, kRankedFile);

  platform::console::SetAttribute(12);
  platform::console::Write("Done!");
  platform::console::LineEnd();
}

}  // namespace zelto
