#include "ranking/totals.hpp"

#include <cmath>
#include <cstring>

#include "common/census.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/records.hpp"
#include "common/work_area.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/decimal.hpp"
#include "platform/record_reader.hpp"
#include "platform/work_file_writer.hpp"
#include "ranking/ranked_index.hpp"

namespace zelto {

platform::PerRun<std::int32_t> gProgressCounter;

namespace {

constexpr int kTotalsFile = FileOf(Stage::kTotals, Subject::kWorkFile, work_file::kTotals);
constexpr int kUploadFile = FileOf(Stage::kTotals, Subject::kWorkFile, work_file::kUploadRanking);
constexpr int kCallFile = FileOf(Stage::kTotals, Subject::kWorkFile, work_file::kCallRanking);
constexpr int kPostFile = FileOf(Stage::kTotals, Subject::kWorkFile, work_file::kPostRanking);

constexpr int kProgressColumn = 37;
constexpr int kProgressRow = 11;

struct Totals {
  platform::RecordReader uploads;
  RankedIndex calls;
  RankedIndex posts;
  TotalRecord user;
};
platform::PerRun<Totals> gTotals;

// The stage's part of the work area: the two indexes' tables and the piece
// the upload ranking is read through.
struct TotalsTables {
  RankedIndex::Table calls;
  RankedIndex::Table posts;
  unsigned char uploads[kWorkFilePiece];
};

// A counter gone wrong may be negative; its magnitude is taken unsigned,
// where the smallest number has one too.
char* PutNumber(char* out, std::int64_t value) {
  const bool negative = value < 0;
  if (negative) *out++ = '-';
  return platform::PutDecimal(out,
                              negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
}

void ShowProgress() {
  // Wraps rather than overflows on a file that has grown past any real count.
  *gProgressCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(*gProgressCounter) + 1u);
  if (!platform::console::Present()) return;
  char buffer[64];
  platform::console::WriteAt(kProgressColumn, kProgressRow, ProgressText(*gProgressCounter, *gUserCount, buffer));
}

// Sums with the wrap-around of 32-bit arithmetic; real points never come near it.
std::int32_t Sum(std::int32_t a, std::int32_t b, std::int32_t c) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                   static_cast<std::uint32_t>(c));
}

// The totals of the user whose upload ranking record is at `place`.
void TotalUser(const unsigned char* place, TotalRecord& user) {
  Int32 uploadPoints;
  std::memcpy(&uploadPoints, place + offsetof(RankedStatRecord, points), sizeof uploadPoints);
  std::memcpy(&user.uploads, place + offsetof(RankedStatRecord, value), sizeof user.uploads);
  NameField name;
  std::memcpy(&name, place, sizeof name);
  StoreName(user.name, name);

  // One key for both lookups: the name as stored, at most 36 characters.
  const NameKey key = KeyOf(user.name);
  std::int32_t callPoints = 0;
  std::int32_t postPoints = 0;
  user.calls.set(0);
  user.posts.set(0);
  if (const RankedIndex::Entry* call = gTotals->calls.Find(user.name, key)) {
    user.calls = call->value;
    callPoints = call->points.get();
  }
  if (const RankedIndex::Entry* post = gTotals->posts.Find(user.name, key)) {
    user.posts = post->value;
    postPoints = post->points.get();
  }
  user.total.set(Sum(uploadPoints.get(), callPoints, postPoints));
}

}  // namespace

std::string_view ProgressText(std::int32_t counter, std::int32_t userCount, char (&buffer)[64]) {
  char* out = buffer;
  for (char c : std::string_view("Users: ")) *out++ = c;
  out = PutNumber(out, counter);
  for (char c : std::string_view(" \xF9 ")) *out++ = c;
  // Percent to one decimal, a dropped half rounding up: 1 of 16 is 6.25,
  // shown as 6.3.
  double percent = static_cast<double>(counter) / static_cast<double>(userCount) * 100.0;
  double tenths = std::floor(percent * 10.0 + 0.5);
  if (!(tenths >= 0.0 && tenths < 1e15)) tenths = 0.0;  // no users, or a counter gone wrong
  auto whole = static_cast<std::int64_t>(tenths);
  out = PutNumber(out, whole / 10);
  *out++ = '.';
  out = platform::PutDecimal(out, static_cast<std::uint64_t>(whole % 10));
  *out++ = '%';
  return {buffer, static_cast<std::size_t>(out - buffer)};
}

void TotalsStage() {
  platform::console::SetAttribute(11);
  platform::console::Write("Calculating Total Quality Points...");
  platform::console::SetAttribute(10);

  TotalsTables& tables = TakeWorkArea<TotalsTables>();
  gTotals->calls.LookUpIn(work_file::kCallRanking, Stage::kTotals, kCallFile, tables.calls);
  gTotals->posts.LookUpIn(work_file::kPostRanking, Stage::kTotals, kPostFile, tables.posts);
  // The progress counter shows the sysop how far the totals got, so on a
  // screen the file is written record by record: a disk that fills stops the
  // run at the user shown. Without a screen the files end the same either
  // way, and the buffer saves a thousand writes.
  if (platform::console::Present()) gWorkFile->WriteThrough();
  Check(gWorkFile->Create(work_file::kTotals, sizeof(TotalRecord)), Stage::kTotals, kTotalsFile);
  gTotals->uploads.UseBuffer(tables.uploads, sizeof tables.uploads);
  Check(gTotals->uploads.Open(work_file::kUploadRanking, sizeof(RankedStatRecord)), Stage::kTotals, kUploadFile);
  TotalRecord& user = gTotals->user;
  for (;;) {
    bool atEnd = false;
    Check(gTotals->uploads.AtEnd(atEnd), Stage::kTotals, kUploadFile);
    if (atEnd) break;
    ShowProgress();
    const unsigned char* place = nullptr;
    std::size_t records = 0;
    Check(gTotals->uploads.ReadRecordsInBuffer(place, records), Stage::kTotals, kUploadFile);
    for (std::size_t i = 0; i < records; ++i, place += sizeof(RankedStatRecord)) {
      // Each user's progress comes before its record is read, as though
      // read alone.
      if (i > 0) ShowProgress();
      TotalUser(place, user);
      Check(gWorkFile->WriteRecord(user), Stage::kTotals, kTotalsFile);
    }
  }
  Check(gWorkFile->Close(), Stage::kTotals, kTotalsFile);
  Check(gTotals->uploads.Close(), Stage::kTotals, kUploadFile);
  gTotals->calls.Close();
  gTotals->posts.Close();

  platform::console::SetAttribute(12);
  platform::console::Write(" Done!");
  platform::console::LineEnd();
}

}  // namespace zelto
