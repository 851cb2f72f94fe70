// A user name as a key of five words: the length byte, then the text the
// field holds (at most 36 characters), then zeros. Two names have the same
// key exactly when SameName holds them equal, so that a lookup compares
// five words instead of bytes, and hashes the words once for every table
// the name is looked up in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/records.hpp"

namespace zelto {

struct NameKey {
  std::uint64_t words[5];

  bool operator==(const NameKey&) const = default;
};

// Byte i of kKeptBytes + 40 - kept is 0xFF for i below `kept`, else 0: the
// mask of a key's first `kept` bytes, in memory order on any machine.
inline constexpr unsigned char kKeptBytes[80] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// `field` is a NameField where it lies: its 37 bytes.
inline NameKey KeyOf(const unsigned char* field) {
  static_assert(sizeof(NameKey) == 40 && sizeof(NameField) == 37);
  unsigned char bytes[sizeof(NameKey)] = {};
  std::memcpy(bytes, field, sizeof(NameField));
  NameKey key;
  std::memcpy(key.words, bytes, sizeof key.words);
  // The bytes past the text are the field's leftovers: masked off.
  const std::size_t kept = 1 + (field[0] < kNameCapacity ? field[0] : kNameCapacity);
  std::uint64_t mask[5];
  std::memcpy(mask, kKeptBytes + 40 - kept, sizeof mask);
  for (std::size_t w = 0; w < 5; ++w) key.words[w] &= mask[w];
  return key;
}

inline NameKey KeyOf(const NameField& name) {
  unsigned char field[sizeof(NameField)];
  std::memcpy(field, &name, sizeof field);
  return KeyOf(field);
}

// Mixes every word in turn; its top bits are the best mixed, and pick a
// bucket.
inline std::uint64_t Hash(const NameKey& key) {
  std::uint64_t hash = 0;
  for (std::uint64_t word : key.words) hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash;
}

}  // namespace zelto
