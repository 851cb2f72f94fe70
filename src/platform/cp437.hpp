// Code page 437, the character set of the BBS, its bulletins and its console.
#pragma once

#include <cstddef>

namespace zelto::platform::cp437 {

// The Unicode code point of the glyph that code page 437 shows for `byte`.
// Bytes below 0x20 and 0x7F are the screen glyphs of the PC (a smiling face
// for 0x01, a house for 0x7F), and 0x00 a blank.
char32_t ToUnicode(unsigned char byte);

// Writes the UTF-8 form of `byte`'s glyph to `out` (room for 4 bytes) and
// returns its length.
std::size_t ToUtf8(unsigned char byte, char* out);

// The code page 437 byte of the letter that Windows' "ANSI" code page 1252
// (Notepad's) writes as `byte`, or -1 when code page 437 has none. Bytes
// below 0x80 are the same in both.
int FromCodePage1252(unsigned char byte);

}  // namespace zelto::platform::cp437
