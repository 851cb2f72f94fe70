// What both bulletins share: the fitted names and the number fields of a
// data row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/records.hpp"

namespace zelto {

inline constexpr std::size_t kFittedWidth = 29;

// Cuts a longer name to 29 characters and fills a shorter one with spaces,
// so that every name of the top table fills its column exactly.
void FitNames();

// The decimal text of `value` right-aligned in `width` columns; a longer
// number takes the room it needs. Returns the text.
std::string_view NumberField(std::int32_t value, std::size_t width, char (&buffer)[16]);

// The fitted name as the bulletins show it. Caller-chosen names travel to
// every caller's terminal, so a control byte (below 0x20, or 0x7F) is shown
// as a space: raw, an ESC or CR would let one user's name rewrite the
// screen of everyone reading the bulletin. Bytes from 0x80 are glyphs of
// code page 437 and stay.
std::string_view ShownName(const NameField& name, char (&buffer)[kFittedWidth]);

}  // namespace zelto
