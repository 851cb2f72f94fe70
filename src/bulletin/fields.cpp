#include "bulletin/fields.hpp"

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
  char digits[12];
  std::size_t count = 0;
  // Widened first: the smallest int32 has no positive counterpart.
  std::int64_t wide = value;
  std::uint64_t magnitude = wide < 0 ? static_cast<std::uint64_t>(-wide) : static_cast<std::uint64_t>(wide);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (wide < 0) digits[count++] = '-';
  std::size_t used = 0;
  for (std::size_t pad = count; pad < width && used < sizeof buffer - count; ++pad) buffer[used++] = ' ';
  while (count > 0) buffer[used++] = digits[--count];
  return {buffer, used};
}

std::string_view ShownName(const NameField& name, char (&buffer)[kFittedWidth]) {
  for (std::size_t i = 0; i < kFittedWidth; ++i) {
    auto byte = static_cast<unsigned char>(name.text[i]);
    buffer[i] = byte < 0x20 || byte == 0x7F ? ' ' : name.text[i];
  }
  return {buffer, kFittedWidth};
}

}  // namespace zelto
