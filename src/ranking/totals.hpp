// The totals stage: one TotalRecord for every place of the upload ranking,
// with the calls, posts and points found under the same name in the call and
// post rankings, into "totalq.dat".
#pragma once

#include <cstdint>
#include <string_view>
#include "platform/run_state.hpp"

namespace zelto {

// Users handled so far by the totals stage; the progress text shows it.
extern platform::PerRun<std::int32_t> gProgressCounter;

void TotalsStage();

// The progress text for `counter` of `userCount` users: "Users: 3 ∙ 37.5%",
// with the dot as code page 437 byte 0xF9.
std::string_view ProgressText(std::int32_t counter, std::int32_t userCount, char (&buffer)[64]);

}  // namespace zelto
