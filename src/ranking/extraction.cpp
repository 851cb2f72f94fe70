#include "ranking/extraction.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/census.hpp"
#include "common/configuration.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/records.hpp"
#include "common/work_area.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/run_state.hpp"

namespace zelto {
namespace {

struct Extraction {
  Stage stage;
  std::string_view message;
  const char* workFile;
};

// Indexed by the value of Category, so the rows must keep the order of its enumerators: kCalls is
// 1 and takes the second row.
constexpr Extraction kExtractions[] = {
    {Stage::kUploadExtraction, "Getting Upload Data... ", work_file::kUploadStats},
    {Stage::kCallExtraction, "Getting Call Data... ", work_file::kCallStats},
    {Stage::kPostExtraction, "Getting Post Data... ", work_file::kPostStats},
};

// Every extraction numbers its two files alike.
constexpr int kWorkFile = FileOf(Stage::kUploadExtraction, Subject::kWorkFile);
constexpr int kUserFile = FileOf(Stage::kUploadExtraction, Subject::kUserFile);
static_assert(kWorkFile == FileOf(Stage::kCallExtraction, Subject::kWorkFile) &&
              kWorkFile == FileOf(Stage::kPostExtraction, Subject::kWorkFile) &&
              kUserFile == FileOf(Stage::kCallExtraction, Subject::kUserFile) &&
              kUserFile == FileOf(Stage::kPostExtraction, Subject::kUserFile));

// The record written, kept from one extraction to the next: a name's
// field keeps, past its text, what a longer name before it left there.
struct Copying {
  StatRecord stat;
};
platform::PerRun<Copying> gCopying;

// Copied out with memcpy, because a field inside the reader's buffer need not be aligned for its
// type.
template <typename Field>
Field FieldAt(const unsigned char* user, std::size_t offset) {
  Field field;
  std::memcpy(&field, user + offset, sizeof field);
  return field;
}

// Uploads are signed and copied as they are; calls and posts are unsigned
// 16-bit counters, so 65535 calls stay 65535.
std::int32_t ValueOf(Category category, const unsigned char* user) {
  switch (category) {
    case Category::kUploads: return FieldAt<Int32>(user, offsetof(UserRecord, uploads)).get();
    case Category::kCalls: return FieldAt<Word16>(user, offsetof(UserRecord, calls)).get();
    case Category::kPosts: return FieldAt<Word16>(user, offsetof(UserRecord, posts)).get();
  }
  return 0;
}

}  // namespace

void ExtractCategory(Category category) {
  const Extraction& extraction = kExtractions[static_cast<int>(category)];
  platform::console::SetAttribute(15);
  platform::console::Write(extraction.message);

  platform::WorkFileWriter& workFile = *gWorkFile;
  platform::RecordReader& userFile = *gUserFile;
  StatRecord& stat = gCopying->stat;
  Check(workFile.Create(extraction.workFile, sizeof(StatRecord)), extraction.stage, kWorkFile);
  // Back to the first record: the census, or the stage before, left the user
  // file at its end.
  Check(userFile.Close(), extraction.stage, kUserFile);
  Check(userFile.Open(gUserFilePath->c_str(), sizeof(UserRecord)), extraction.stage, kUserFile);
  const unsigned char* user = nullptr;
  Check(userFile.ReadInBuffer(user), extraction.stage, kUserFile);
  Check(userFile.ReadInBuffer(user), extraction.stage, kUserFile);
  for (;;) {
    bool atEnd = false;
    Check(userFile.AtEnd(atEnd), extraction.stage, kUserFile);
    if (atEnd) break;
    std::size_t records = 0;
    Check(userFile.ReadRecordsInBuffer(user, records), extraction.stage, kUserFile);
    for (; records > 0; --records, user += sizeof(UserRecord)) {
      StoreName(stat.name, FieldAt<NameField>(user, offsetof(UserRecord, name)));
      stat.value.set(ValueOf(category, user));
      Check(workFile.WriteRecord(stat), extraction.stage, kWorkFile);
    }
  }
  Check(workFile.Close(), extraction.stage, kWorkFile);

  platform::console::SetAttribute(12);
  platform::console::Write("Done!");
  platform::console::LineEnd();
}

}  // namespace zelto
