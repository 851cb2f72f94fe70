// The census: binds the configured paths, opens the user file and counts the
// users who take part in the ranking.
#pragma once

#include <cstdint>

#include "common/records.hpp"
#include "platform/record_reader.hpp"
#include "platform/run_state.hpp"

namespace zelto {

// The most users a ranking holds; further records of the user file are
// still extracted, but only the best 1024 of each category are ranked.
inline constexpr std::int32_t kMaxUsers = 1024;

// The user file, open from the census until the run sequence closes it after
// the last extraction. Its records are read where they lie in the file's own
// buffer: of their 1567 bytes only the name and three counters are wanted.
extern platform::PerRun<platform::RecordReader> gUserFile;

// Whole records after the first two, at most kMaxUsers.
extern platform::PerRun<std::int32_t> gUserCount;

void Census();

// The census of --check, which writes nothing: the paths bound and the user
// file opened as the census does them, and its records counted, but for a
// user file that can be read only once (standard input, a FIFO), which is
// left for the run to read: false then. The complete copy of a bulletin
// that a killed run left is not put back.
bool CensusWithoutWriting();

}  // namespace zelto
