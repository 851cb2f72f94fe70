// What a text is as UTF-8: the words of a failure ask whether a path was
// typed in UTF-8, and zelto-html whether a file's name may stand in a page
// as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelto {

enum class Utf8 : unsigned char { kInvalid, kAscii, kMultibyte };

// The shortest forms only, and no surrogate halves.
constexpr Utf8 Utf8Kind(std::string_view text) {
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return Utf8::kInvalid;
    }
    if (i + length > text.size()) return Utf8::kInvalid;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return Utf8::kInvalid;
      code = (code << 6) | (next & 0x3Fu);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return Utf8::kInvalid;
    multibyte = true;
    i += length;
  }
  return multibyte ? Utf8::kMultibyte : Utf8::kAscii;
}

}  // namespace zelto
