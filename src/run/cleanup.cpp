#include "run/cleanup.hpp"

#include "platform/console.hpp"
#include "platform/record_file.hpp"
#include "ranking/work_files.hpp"
#include "run/failure.hpp"

namespace zelto {

void CleanUpStage() {
  int number = 1;
  for (const char* name : work_file::kWorkFiles) Check(platform::DeleteFile(name), Stage::kCleanUp, number++);
  platform::console::SetAttribute(7);
}

}  // namespace zelto
