/*
 * Shapes the cells of a bulletin row: FitNames changes the shared top table in place and must come
 * before ShownName, which copies 29 bytes without looking at the length.
 */
#include "bulletin/fields.hpp"

#include "platform/decimal.hpp"
#include "ranking/top_fifteen.hpp"

namespace zelto {

void FitNames() {
  for (TotalRecord& entry : gTopTable) {
    std::size_t length = entry.name.length;
    for (std::size_t i = length; i < kFittedWidth; ++i) entry.name.text[i] = ' ';
    entry.name.length = static_cast<std::uint8_t>(kFittedWidth);
  }
}

std::string_view NumberField(std::int32_t value, std::size_t width, char (&buffer)[16]) {
  char digits[platform::kMostDigits + 1] = {};
  char* end = digits;
  // Widened first: the smallest int32 has no positive counterpart.
  const std::int64_t wide = value;
  if (wide < 0) *end++ = '-';
  end = platform::PutDecimal(end, static_cast<std::uint64_t>(wide < 0 ? -wide : wide));
  const auto count = static_cast<std::size_t>(end - digits);
  std::size_t used = 0;
  // Padding stops while the digits still fit the 16 bytes; 42 in width 5 gets three spaces.
  for (std::size_t pad = count; pad < width && used < sizeof buffer - count; ++pad) buffer[used++] = ' ';
  for (std::size_t i = 0; i < count; ++i) buffer[used++] = digits[i];
  return {buffer, used};
}

std::string_view ShownName(const NameField& name, char (&buffer)[kFittedWidth]) {
  for (std::size_t i = 0; i < kFittedWidth; ++i) {
    // Unsigned, since a signed char would put the glyphs from 0x80 below 0x20.
    auto byte = static_cast<unsigned char>(name.text[i]);
    buffer[i] = byte < 0x20 || byte == 0x7F ? ' ' : name.text[i];
  }
  return {buffer, kFittedWidth};
}

}  // namespace zelto
