// The failure explained in words: the one line on standard error that
// follows the failure report, for the sysop who has no table of error
// numbers at hand. It names what failed, with its path, says why in the
// system's own words, and points out the mistake behind it when it is one
// of the usual ones (LF line ends in zelto.cfg, a path cut at 79
// characters, a user file that is not whole records, a read-only user
// file).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/failure.hpp"
#include "platform/errors.hpp"

namespace zelto {

inline constexpr std::size_t kExplanationCapacity = 1024;

// "zelto: cannot create the plain bulletin "bulletin/top15.txt": the folder
// "bulletin" does not exist\n", made from the failure, its place and the
// configured paths. Looks at the files concerned, and changes nothing.
std::string_view ExplainFailure(const platform::Outcome& failure, Stage stage, int file,
                                char (&buffer)[kExplanationCapacity]);

}  // namespace zelto
