// The banner at the top of the console, shown before the work and again after it.
#pragma once

#include <string_view>

#include "platform/documents.hpp"

namespace zelto {

inline constexpr std::string_view kTitleLine = "Tolvanic Top 15 All-Around Users v1.0";
inline constexpr std::string_view kCreditLine = "Ranks the callers of a BBS by uploads, calls and posts";
// Where the whole story is, each system's own place (README.txt on Windows).
inline constexpr std::string_view kContactLine = platform::documents::kContactLine;

// Writes `text` centred in 79 columns, then a line end. A text too long to
// centre is written whole, from column 1.
void CentredLine(std::string_view text);

void Banner();

}  // namespace zelto
