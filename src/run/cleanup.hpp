#pragma once

namespace zelto {

// Deletes the eight work files in the order they were made, then puts the
// current folder on disk; a file that is missing or cannot be deleted stops
// the run there.
void CleanUpStage();

}  // namespace zelto
