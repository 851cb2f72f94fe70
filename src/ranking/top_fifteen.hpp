// The top fifteen: the users with the highest totals, best first, into
// "top15q.dat", always fifteen records.
#pragma once

#include <array>
#include <cstdint>

#include "common/records.hpp"
#include "platform/run_state.hpp"

namespace zelto {

inline constexpr std::size_t kTopCount = 15;

// The top table: filled here, written to "top15q.dat", loaded back from it
// by the bulletin stage. A slot no user reaches stays all zero.
extern platform::PerRun<std::array<TotalRecord, kTopCount>> gTopTable;

void SelectTopFifteen();

// Puts `record` at `position` (1 to 15), moving the slots from there down by
// one; the last slot's record drops out.
void InsertIntoTopTable(std::int32_t position, TotalRecord record);

}  // namespace zelto
