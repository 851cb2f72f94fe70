// Category ranking: one category's users, best first, each with the quality
// points of its place, from "ul.dat" into "ulqsort.dat" (and so on).
#pragma once

#include "common/census.hpp"
#include "ranking/category.hpp"

namespace zelto {

// Ranks one category into the slot table, which the three rankings share in
// turn, and writes its first user-count slots with points from the user
// count down to 1. A ranking resets the values of the slots it uses but not
// their names, so a slot that no record reaches keeps the name the previous
// ranking left there. Of two equal values the one read later ranks higher;
// negative values are never ranked.
void RankCategory(Category category);

}  // namespace zelto
