// A process starts with the run's state as the program declares it: the
// tables zero-filled, every file closed. The fuzzers make thousands of runs
// in one process; before each, ResetRun puts every module that keeps state
// between its calls back the way a fresh process has it, and closes what the
// run before left open. Each reset lives beside the state it resets.
#pragma once

#include <memory>

namespace zelto {

void ResetRun();

void ResetConfiguration();  // common/configuration.cpp
void ResetCensus();         // common/census.cpp
void ResetExtraction();     // ranking/extraction.cpp
void ResetRanking();        // ranking/rank_category.cpp
void ResetTotals();         // ranking/totals.cpp
void ResetTopFifteen();     // ranking/top_fifteen.cpp
void ResetBulletinLoad();   // bulletin/bulletin_stage.cpp
void ResetPlainBulletin();  // bulletin/plain_bulletin.cpp
void ResetAnsiBulletin();   // bulletin/ansi_bulletin.cpp

// An object as it was made at the start, with whatever it held let go: a
// file's descriptor is closed by its destructor.
template <typename T, typename... Args>
void Renew(T& object, const Args&... args) {
  std::destroy_at(&object);
  std::construct_at(&object, args...);
}

}  // namespace zelto
