// Category ranking: one category's users, best first, each with the quality
// points of its place, from "ul.dat" into "ulqsort.dat" (and so on).
#pragma once

#include <array>

#include "common/census.hpp"
#include "common/records.hpp"
#include "platform/run_state.hpp"
#include "ranking/category.hpp"

namespace zelto {

// The slot table, shared by the three rankings in turn. A ranking resets the
// values of the slots it uses but not their names, so a slot that no record
// reaches keeps the name the previous ranking left there.
extern platform::PerRun<std::array<StatRecord, kMaxUsers>> gSlotTable;

// Ranks one category into the slot table and writes its first user-count
// slots with points from the user count down to 1. Of two equal values the
// one read later ranks higher; negative values are never ranked.
void RankCategory(Category category);

}  // namespace zelto
