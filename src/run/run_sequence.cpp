#include "run/run_sequence.hpp"

#include "bulletin/bulletin_stage.hpp"
#include "common/census.hpp"
#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "platform/console.hpp"
#include "platform/folder_lock.hpp"
#include "ranking/extraction.hpp"
#include "ranking/rank_category.hpp"
#include "ranking/top_fifteen.hpp"
#include "ranking/totals.hpp"
#include "run/banner.hpp"
#include "run/cleanup.hpp"

namespace zelto {

void RunSequence() {
  // A second run started in this folder waits here for the first to end.
  Check(platform::LockCurrentFolder(), Stage::kFolderLock, FileOf(Stage::kFolderLock, Subject::kFolder));
  ConfigurationStage();
  Census();
  // Nothing has been written to the console so far: a failure above leaves
  // the sysop's screen as it was, but for the report.
  platform::console::Clear();
  Banner();

  ExtractCategory(Category::kUploads);
  ExtractCategory(Category::kCalls);
  ExtractCategory(Category::kPosts);
  Check(gUserFile->Close(), Stage::kRunSequence, FileOf(Stage::kRunSequence, Subject::kUserFile));

  RankCategory(Category::kUploads);
  RankCategory(Category::kCalls);
  RankCategory(Category::kPosts);
  TotalsStage();
  SelectTopFifteen();

  Banner();
  BulletinStage();
  CleanUpStage();
  WriteNotes();
}

}  // namespace zelto
