// Every place a failure can be found, in one table: the stage, the file's
// number within it as the stage's Check() calls give it, what that file
// is, and the operations on it that can fail. The failure's words name the
// file from here, and zelto(1) lists exactly these places.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/failure.hpp"
#include "common/work_files.hpp"
#include "platform/errors.hpp"

namespace zelto {

// What a file of a failure is. A bulletin and the user file are known by
// their configured paths, the work files by their fixed names.
enum class Subject : unsigned char {
  kUnknown,
  kConfiguration,
  kUserFile,
  kAnsiBulletin,
  kPlainBulletin,
  kWorkFile,
  kFolder,
};

// The operations of a place, one bit each.
constexpr std::uint16_t Ops(std::initializer_list<platform::Op> ops) {
  std::uint16_t bits = 0;
  for (platform::Op op : ops) bits = static_cast<std::uint16_t>(bits | (1u << static_cast<int>(op)));
  return bits;
}

struct Place {
  Stage stage;
  int file;
  Subject subject;
  const char* workFile;  // the work file's name, for a work file
  std::uint16_t ops;
};

namespace place_ops {
using platform::Op;
inline constexpr std::uint16_t kLock = Ops({Op::kOpen});
inline constexpr std::uint16_t kConfig = Ops({Op::kOpen, Op::kRead, Op::kClose});
inline constexpr std::uint16_t kCensus = Ops({Op::kOpen, Op::kRead, Op::kEndOfFile});
inline constexpr std::uint16_t kMade = Ops({Op::kCreate, Op::kWrite, Op::kClose});
inline constexpr std::uint16_t kRead = Ops({Op::kOpen, Op::kRead, Op::kEndOfFile, Op::kClose});
inline constexpr std::uint16_t kClosed = Ops({Op::kClose});
inline constexpr std::uint16_t kLoaded = Ops({Op::kOpen, Op::kRead, Op::kClose});
inline constexpr std::uint16_t kDeleted = Ops({Op::kDelete});
inline constexpr std::uint16_t kSynced = Ops({Op::kSyncFolder});
}  // namespace place_ops

inline constexpr Place kPlaces[] = {
    {Stage::kFolderLock, 1, Subject::kFolder, nullptr, place_ops::kLock},
    {Stage::kConfiguration, 1, Subject::kConfiguration, nullptr, place_ops::kConfig},
    {Stage::kCensus, 1, Subject::kUserFile, nullptr, place_ops::kCensus},
    {Stage::kUploadExtraction, 1, Subject::kWorkFile, work_file::kUploadStats, place_ops::kMade},
    {Stage::kUploadExtraction, 2, Subject::kUserFile, nullptr, place_ops::kRead},
    {Stage::kCallExtraction, 1, Subject::kWorkFile, work_file::kCallStats, place_ops::kMade},
    {Stage::kCallExtraction, 2, Subject::kUserFile, nullptr, place_ops::kRead},
    {Stage::kPostExtraction, 1, Subject::kWorkFile, work_file::kPostStats, place_ops::kMade},
    {Stage::kPostExtraction, 2, Subject::kUserFile, nullptr, place_ops::kRead},
    {Stage::kRunSequence, 1, Subject::kUserFile, nullptr, place_ops::kClosed},
    {Stage::kUploadRanking, 1, Subject::kWorkFile, work_file::kUploadStats, place_ops::kRead},
    {Stage::kUploadRanking, 2, Subject::kWorkFile, work_file::kUploadRanking, place_ops::kMade},
    {Stage::kCallRanking, 1, Subject::kWorkFile, work_file::kCallStats, place_ops::kRead},
    {Stage::kCallRanking, 2, Subject::kWorkFile, work_file::kCallRanking, place_ops::kMade},
    {Stage::kPostRanking, 1, Subject::kWorkFile, work_file::kPostStats, place_ops::kRead},
    {Stage::kPostRanking, 2, Subject::kWorkFile, work_file::kPostRanking, place_ops::kMade},
    {Stage::kTotals, 1, Subject::kWorkFile, work_file::kTotals, place_ops::kMade},
    {Stage::kTotals, 2, Subject::kWorkFile, work_file::kUploadRanking, place_ops::kRead},
    {Stage::kTotals, 3, Subject::kWorkFile, work_file::kCallRanking, place_ops::kRead},
    {Stage::kTotals, 4, Subject::kWorkFile, work_file::kPostRanking, place_ops::kRead},
    {Stage::kTopFifteen, 1, Subject::kWorkFile, work_file::kTotals, place_ops::kRead},
    {Stage::kTopFifteen, 2, Subject::kWorkFile, work_file::kTopFifteen, place_ops::kMade},
    {Stage::kBulletinLoad, 1, Subject::kWorkFile, work_file::kTopFifteen, place_ops::kLoaded},
    {Stage::kPlainBulletin, 1, Subject::kPlainBulletin, nullptr, place_ops::kMade},
    {Stage::kAnsiBulletin, 1, Subject::kAnsiBulletin, nullptr, place_ops::kMade},
    // The clean-up deletes the work files in the order they were made,
    // then puts the folder that held them on disk.
    {Stage::kCleanUp, 1, Subject::kWorkFile, work_file::kUploadStats, place_ops::kDeleted},
    {Stage::kCleanUp, 2, Subject::kWorkFile, work_file::kCallStats, place_ops::kDeleted},
    {Stage::kCleanUp, 3, Subject::kWorkFile, work_file::kPostStats, place_ops::kDeleted},
    {Stage::kCleanUp, 4, Subject::kWorkFile, work_file::kUploadRanking, place_ops::kDeleted},
    {Stage::kCleanUp, 5, Subject::kWorkFile, work_file::kCallRanking, place_ops::kDeleted},
    {Stage::kCleanUp, 6, Subject::kWorkFile, work_file::kPostRanking, place_ops::kDeleted},
    {Stage::kCleanUp, 7, Subject::kWorkFile, work_file::kTotals, place_ops::kDeleted},
    {Stage::kCleanUp, 8, Subject::kWorkFile, work_file::kTopFifteen, place_ops::kDeleted},
    {Stage::kCleanUp, 9, Subject::kFolder, nullptr, place_ops::kSynced},
};

// The clean-up numbers the work files as it deletes them, in their order.
constexpr bool CleanUpInWorkFileOrder() {
  int file = 1;
  for (const char* name : work_file::kWorkFiles) {
    bool found = false;
    for (const Place& place : kPlaces)
      if (place.stage == Stage::kCleanUp && place.file == file) found = place.workFile == name;
    if (!found) return false;
    ++file;
  }
  return true;
}
static_assert(CleanUpInWorkFileOrder());

int NoSuchPlace();  // never defined: a place the table lacks does not compile

// The number of the file that is `subject` (the work file `workFile`) in
// `stage`, as the table numbers it. The stages name their files by it, so
// that a file the table does not list, or lists under another number, does
// not compile.
consteval int FileOf(Stage stage, Subject subject, const char* workFile = nullptr) {
  // Names compared by their characters: two names' addresses are not a
  // constant to compare.
  auto same = [](const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
  };
  for (const Place& place : kPlaces)
    if (place.stage == stage && place.subject == subject && (workFile == nullptr || same(place.workFile, workFile)))
      return place.file;
  return NoSuchPlace();
}

// The place of `stage` and `file`, or nullptr.
constexpr const Place* FindPlace(Stage stage, int file) {
  for (const Place& place : kPlaces)
    if (place.stage == stage && place.file == file) return &place;
  return nullptr;
}

}  // namespace zelto
