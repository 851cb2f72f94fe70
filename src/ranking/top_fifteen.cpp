#include "ranking/top_fifteen.hpp"

#include "common/failure.hpp"
#include "common/fresh_start.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/record_file.hpp"

namespace zelto {

std::array<TotalRecord, kTopCount> gTopTable;

namespace {

constexpr int kTotalsFile = 1;
constexpr int kTopFile = 2;

platform::RecordFile gTotals;
platform::RecordFile gTop;
TotalRecord gRecord;

}  // namespace

void InsertIntoTopTable(std::int32_t position, TotalRecord record) {
  auto at = static_cast<std::size_t>(position - 1);
  for (std::size_t i = kTopCount - 1; i > at; --i) gTopTable[i] = gTopTable[i - 1];
  gTopTable[at] = record;
}

void SelectTopFifteen() {
  platform::console::SetAttribute(9);
  platform::console::Write("Calculating Top 15 All-Around Users... ");

  Check(gTotals.Open(work_file::kTotals, sizeof(TotalRecord)), Stage::kTopFifteen, kTotalsFile);
  Check(gTop.Create(work_file::kTopFifteen, sizeof(TotalRecord), platform::Replace::kFresh), Stage::kTopFifteen, kTopFile);
  for (TotalRecord& slot : gTopTable) slot.total.set(0);

  // Fifteen slots, so a plain pass per record costs little: the record goes
  // in front of the first slot whose total it reaches, which puts a later
  // record ahead of an earlier one with the same total.
  for (;;) {
    bool atEnd = false;
    Check(gTotals.AtEnd(atEnd), Stage::kTopFifteen, kTotalsFile);
    if (atEnd) break;
    Check(gTotals.Read(&gRecord), Stage::kTopFifteen, kTotalsFile);
    const std::int32_t total = gRecord.total.get();
    for (std::size_t i = 0; i < kTopCount; ++i)
      if (gTopTable[i].total.get() <= total) {
        InsertIntoTopTable(static_cast<std::int32_t>(i + 1), gRecord);
        break;
      }
  }
  Check(gTotals.Close(), Stage::kTopFifteen, kTotalsFile);

  for (const TotalRecord& slot : gTopTable) Check(gTop.Write(&slot), Stage::kTopFifteen, kTopFile);
  Check(gTop.Close(), Stage::kTopFifteen, kTopFile);

  platform::console::SetAttribute(12);
  platform::console::Write("Done!");
  platform::console::LineEnd();
  platform::console::LineEnd();
}

void ResetTopFifteen() {
  Renew(gTotals);
  Renew(gTop);
  gRecord = {};
  gTopTable = {};
}

}  // namespace zelto
