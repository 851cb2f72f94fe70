// The record layouts of the user file and the work files. The same bytes serve
// on disk and in memory: every field is made of bytes, so no record has
// padding, and integers are little-endian whatever the host.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zelto {

// A little-endian two's-complement integer of N bytes.
template <typename T>
struct LittleEndian {
  std::array<std::uint8_t, sizeof(T)> bytes{};

  T get() const {
    if constexpr (std::endian::native == std::endian::little) {
      T value;
      std::memcpy(&value, bytes.data(), sizeof value);
      return value;
    }
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<U>((value << 8) | bytes[i]);
    return static_cast<T>(value);
  }
  void set(T value) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes.data(), &value, sizeof value);
      return;
    }
    using U = std::make_unsigned_t<T>;
    auto raw = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
  }
};

using Int32 = LittleEndian<std::int32_t>;
using Word16 = LittleEndian<std::uint16_t>;

inline constexpr std::size_t kNameCapacity = 36;

// A user name: a length byte and up to 36 characters. Bytes after the name's
// text mean nothing; no reader looks at them.
struct NameField {
  std::uint8_t length = 0;
  std::array<char, kNameCapacity> text{};
};

// One user of the BBS, as the BBS's user file holds it. Only the name and the
// three counters are ours to read; the rest belongs to the BBS. The name's
// length byte may say up to 255, of which the first 36 characters are read.
struct UserRecord {
  NameField name;                       // offset 0
  std::array<std::uint8_t, 372> bbs1;   // offset 37
  Int32 uploads;                        // offset 409, kilobytes
  std::array<std::uint8_t, 14> bbs2;    // offset 413
  Word16 calls;                         // offset 427
  Word16 posts;                         // offset 429
  std::array<std::uint8_t, 1136> bbs3;  // offset 431
};

// One user's value in one category: "ul.dat", "call.dat", "post.dat", and a
// slot of the ranking table.
struct StatRecord {
  NameField name;  // offset 0
  Int32 value;     // offset 37
};

// One place of a category ranking: "ulqsort.dat", "calqsort.dat", "posqsort.dat".
struct RankedStatRecord {
  NameField name;  // offset 0
  Int32 value;     // offset 37
  Int32 points;    // offset 41
};

// One user's result over the three categories: "totalq.dat", "top15q.dat",
// and a slot of the top table.
struct TotalRecord {
  NameField name;  // offset 0
  Int32 uploads;   // offset 37
  Int32 calls;     // offset 41
  Int32 posts;     // offset 45
  Int32 total;     // offset 49
};

static_assert(sizeof(NameField) == 37);
static_assert(sizeof(UserRecord) == 1567);
static_assert(offsetof(UserRecord, uploads) == 409);
static_assert(offsetof(UserRecord, calls) == 427);
static_assert(offsetof(UserRecord, posts) == 429);
static_assert(sizeof(StatRecord) == 41 && offsetof(StatRecord, value) == 37);
static_assert(sizeof(RankedStatRecord) == 45 && offsetof(RankedStatRecord, points) == 41);
static_assert(sizeof(TotalRecord) == 53 && offsetof(TotalRecord, total) == 49);
static_assert(offsetof(TotalRecord, calls) == 41 && offsetof(TotalRecord, posts) == 45);

// Puts a name into a NameField, keeping at most its first 36 characters. The
// bytes after the kept text are left as they were.
void StoreName(NameField& into, const NameField& from);

// Same length and the same bytes: case and trailing spaces count.
bool SameName(const NameField& a, const NameField& b);

}  // namespace zelto
