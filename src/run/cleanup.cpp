#include "run/cleanup.hpp"

#include "common/failure.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/folder_entries.hpp"

namespace zelto {

void CleanUpStage() {
  // The night's work on disk before the run says it is done: after a power
  // cut no work file is left, and the bulletins are tonight's. The board's
  // folder is put on disk once, here, for the bulletins in it too; a run
  // that stops at a deletion puts it on disk before it stops.
  int number = 1;
  for (const char* name : work_file::kWorkFiles) {
    const platform::Outcome deleted = platform::DeleteFile(name);
    if (deleted) (void)platform::SyncFolder(".");
    Check(deleted, Stage::kCleanUp, number++);
  }
  Check(platform::SyncFolder("."), Stage::kCleanUp, number);
  platform::console::SetAttribute(7);
}

}  // namespace zelto
