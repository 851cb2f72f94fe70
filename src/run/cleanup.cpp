#include "run/cleanup.hpp"

#include "common/failure.hpp"
#include "common/work_files.hpp"
#include "platform/console.hpp"
#include "platform/folder_entries.hpp"

namespace zelto {

void CleanUpStage() {
  int number = 1;
  for (const char* name : work_file::kWorkFiles) Check(platform::DeleteFile(name), Stage::kCleanUp, number++);
  // The night's work on disk before the run says it is done: after a power
  // cut no work file is left, and the bulletins' folders are on disk already.
  Check(platform::SyncFolder("."), Stage::kCleanUp, number);
  platform::console::SetAttribute(7);
}

}  // namespace zelto
