// Text helpers for what the programs write: lines with CR LF ends, and the
// visible text of an ANSI bulletin.
#pragma once

#include <string>
#include <vector>

namespace zelto::testing {

// The lines of a text with CR LF ends, without their ends; `clean` tells
// whether every line end was CR LF and the text ended with one.
std::vector<std::string> SplitLines(const std::string& text, bool* clean = nullptr);

// The text without its ECMA-48 control sequences (ESC '[' parameters final byte).
std::string StripEscapes(const std::string& text);

}  // namespace zelto::testing
