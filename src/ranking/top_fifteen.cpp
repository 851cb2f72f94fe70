#include "ranking/top_fifteen.hpp"

#include <cstring>

#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_area.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/record_reader.hpp"
#include "platform/work_file_writer.hpp"

namespace zelto {

platform::PerRun<std::array<TotalRecord, kTopCount>> gTopTable;

namespace {

constexpr int kTotalsFile = FileOf(Stage::kTopFifteen, Subject::kWorkFile, work_file::kTotals);
constexpr int kTopFile = FileOf(Stage::kTopFifteen, Subject::kWorkFile, work_file::kTopFifteen);

// Its own writer: the totals' one may write through (common/work_area.hpp).
struct Selection {
  platform::RecordReader totals;
  platform::WorkFileWriter top;
};
platform::PerRun<Selection> gSelection;

// The stage's part of the work area: the piece the totals are read through.
struct SelectionTables {
  unsigned char totals[kWorkFilePiece];
};

}  // namespace

void InsertIntoTopTable(std::int32_t position, TotalRecord record) {
  auto at = static_cast<std::size_t>(position - 1);
  // Copies from the last slot upward, so no record is overwritten before it has moved; at position
  // 15 nothing moves.
  for (std::size_t i = kTopCount - 1; i > at; --i) gTopTable[i] = gTopTable[i - 1];
  gTopTable[at] = record;
}

void SelectTopFifteen() {
  platform::console::SetAttribute(9);
  platform::console::Write("Calculating Top 15 All-Around Users... ");

  SelectionTables& tables = TakeWorkArea<SelectionTables>();
  gSelection->totals.UseBuffer(tables.totals, sizeof tables.totals);
  Check(gSelection->totals.Open(work_file::kTotals, sizeof(TotalRecord)), Stage::kTopFifteen, kTotalsFile);
  Check(gSelection->top.Create(work_file::kTopFifteen, sizeof(TotalRecord)), Stage::kTopFifteen, kTopFile);
  for (TotalRecord& slot : gTopTable) slot.total.set(0);

  // Fifteen slots, so a plain pass per record costs little: the record goes
  // in front of the first slot whose total it reaches, which puts a later
  // record ahead of an earlier one with the same total.
  for (;;) {
    bool atEnd = false;
    Check(gSelection->totals.AtEnd(atEnd), Stage::kTopFifteen, kTotalsFile);
    if (atEnd) break;
    const unsigned char* at = nullptr;
    std::size_t records = 0;
    Check(gSelection->totals.ReadRecordsInBuffer(at, records), Stage::kTopFifteen, kTotalsFile);
    for (; records > 0; --records, at += sizeof(TotalRecord)) {
      Int32 field;
      std::memcpy(&field, at + offsetof(TotalRecord, total), sizeof field);
      const std::int32_t total = field.get();
      // The slots stay in order, highest first: below the last one, below all.
      if (gTopTable[kTopCount - 1].total.get() > total) continue;
      for (std::size_t i = 0; i < kTopCount; ++i)
        if (gTopTable[i].total.get() <= total) {
          TotalRecord record;
          std::memcpy(&record, at, sizeof record);
          InsertIntoTopTable(static_cast<std::int32_t>(i + 1), record);
          break;
        }
    }
  }
  Check(gSelection->totals.Close(), Stage::kTopFifteen, kTotalsFile);

  for (const TotalRecord& slot : gTopTable) Check(gSelection->top.Write(&slot), Stage::kTopFifteen, kTopFile);
  Check(gSelection->top.Close(), Stage::kTopFifteen, kTopFile);

  platform::console::SetAttribute(12);
  platform::console::Write("Done!");
  platform::console::LineEnd();
  platform::console::LineEnd();
}

}  // namespace zelto
