/*
 * Takes the process back to its starting state, resetting the platform's process state before the
 * modules' own.
 */
#include "common/fresh_start.hpp"

#include "platform/process.hpp"

namespace zelto {

void ResetRun() {
  platform::process::Reset();
  ResetConfiguration();
  ResetCensus();
  ResetExtraction();
  ResetRanking();
  ResetTotals();
  ResetTopFifteen();
  ResetBulletinLoad();
  ResetPlainBulletin();
  ResetAnsiBulletin();
}

}  // namespace zelto
