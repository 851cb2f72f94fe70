// The extraction stages: the name and one category value of every user,
// from the 1567-byte user records into the 41-byte records of "ul.dat",
// "call.dat" or "post.dat".
#pragma once

#include "ranking/category.hpp"

namespace zelto {

// Every record after the first two is extracted, in file order, also beyond
// the 1024 users that a ranking keeps.
void ExtractCategory(Category category);

}  // namespace zelto
