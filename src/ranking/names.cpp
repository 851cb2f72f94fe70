#include <cstring>

#include "common/records.hpp"

namespace zelto {

void StoreName(NameField& into, const NameField& from) {
  std::size_t length = from.length < kNameCapacity ? from.length : kNameCapacity;
  into.length = static_cast<std::uint8_t>(length);
  std::memmove(into.text.data(), from.text.data(), length);
}

bool SameName(const NameField& a, const NameField& b) {
  // A stored name is never longer than 36; a longer length byte compares only
  // what the field can hold.
  if (a.length != b.length) return false;
  std::size_t length = a.length < kNameCapacity ? a.length : kNameCapacity;
  return std::memcmp(a.text.data(), b.text.data(), length) == 0;
}

}  // namespace zelto
