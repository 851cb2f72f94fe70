#include "run/check.hpp"

#include <iterator>

#include "common/census.hpp"
#include "common/configuration.hpp"
#include "common/explanation.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_files.hpp"
#include "platform/bulletin_file.hpp"
#include "platform/folder_lock.hpp"
#include "platform/process.hpp"
#include "platform/work_file_writer.hpp"

namespace zelto {

void CheckSequence() {
  ForeseeFailures();
  // Another run at work holds the lock: the answer is at once what a run
  // would give after its minute of waiting.
  Check(platform::TryLockCurrentFolder(), Stage::kFolderLock, FileOf(Stage::kFolderLock, Subject::kFolder));
  platform::UnlockCurrentFolder();
  ConfigurationStage();
  Foresight foresight;
  foresight.counted = CensusWithoutWriting();
  foresight.users = *gUserCount;
  // The work files, each where the run makes it, in the run's order.
  for (const Place& place : kPlaces)
    if (place.subject == Subject::kWorkFile && place.ops == place_ops::kMade)
      Check(platform::WorkFileWriter::WouldCreate(place.workFile), place.stage, place.file);
  const auto names = std::size(work_file::kWorkFiles);
  Check(platform::WayOfBulletin(gPlainBulletinPath->c_str(), work_file::kWorkFiles, names, foresight.plain),
        Stage::kPlainBulletin, FileOf(Stage::kPlainBulletin, Subject::kPlainBulletin));
  Check(platform::WayOfBulletin(gAnsiBulletinPath->c_str(), work_file::kWorkFiles, names, foresight.ansi),
        Stage::kAnsiBulletin, FileOf(Stage::kAnsiBulletin, Subject::kAnsiBulletin));
  char words[kExplanationCapacity];
  platform::process::WriteStandardError(ForeseeRun(foresight, words));
  WriteNotes(true);
  platform::process::Exit(0);
}

}  // namespace zelto
