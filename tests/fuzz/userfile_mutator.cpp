// The user-file fuzzer's mutations, on the inputs of userfile_case.hpp: a
// two-byte header and whole 13-byte users. Most mutations keep that shape
// and change one thing a run depends on: the configuration or the way the
// run ends, one field of a user, a value or a name copied from one user to
// another (equal names, ties), a value at an edge of its field, a count of
// copies that crosses the 15 of the top table or the 1024 of the ranking,
// or a user added, dropped, repeated or swapped; one in eight is
// libFuzzer's own on any byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "userfile_case.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

namespace userfile = zelto::fuzz::userfile;
using userfile::kEntry;
using userfile::kHeader;

struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kRepeat{userfile::kRepeatAt, 1};
constexpr Field kLength{userfile::kLengthAt, 1};
constexpr Field kName{userfile::kNameAt, 3};
constexpr Field kUploads{userfile::kUploadsAt, 4};
constexpr Field kCalls{userfile::kCallsAt, 2};
constexpr Field kPosts{userfile::kPostsAt, 2};
constexpr Field kFields[] = {kRepeat, kLength, kName, kUploads, kCalls, kPosts};
constexpr Field kCounters[] = {kUploads, kCalls, kPosts};

// Values at the edges of each field: empty, full and too long names;
// signed limits of the uploads; the 16-bit limits of calls and posts.
constexpr std::int64_t kEdges[] = {
    0,    1,       2,       15,    16,    28,    29,    30,     35,      36,       37,         255,           1023,
    1024, 1025,    9999,    99999, 32767, 32768, 65535, 999999, 9999999, 10000000, 2147483647, -2147483648LL, -1,
    -2,   -999999, -1000000};
// Repeat bytes whose copies, alone or with a few more users, reach the
// top table's 15 and the ranking's 1024: 14, 15 and 16 copies, 241 and
// 1009; the same again told apart by their names.
constexpr std::uint8_t kRepeats[] = {0x0D, 0x0E, 0x0F, 0x4F, 0x7F, 0x8D, 0x8E, 0x8F, 0xCF, 0xFF};

class Mutation {
 public:
  Mutation(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
      : data_(data), size_(size), maxSize_(maxSize), random_(seed) {}

  std::size_t Apply() {
    if (Pick(8) == 0 || maxSize_ < kHeader + 2 * kEntry) return LLVMFuzzerMutate(data_, size_, maxSize_);
    // Whole users from here: a partial tail goes, and an input with no
    // user gets one.
    if (size_ < kHeader) std::memset(data_ + size_, 0, kHeader - size_);
    users_ = std::max<std::size_t>((std::max(size_, kHeader) - kHeader) / kEntry, 1);
    const std::size_t whole = kHeader + users_ * kEntry;
    if (size_ < whole) std::memset(data_ + std::max(size_, kHeader), 0, whole - std::max(size_, kHeader));
    switch (Pick(10)) {
      case 0: data_[Pick(kHeader)] = static_cast<std::uint8_t>(random_()); break;
      case 1: SetEdge(); break;
      case 2: MutateField(); break;
      case 3: CopyField(); break;
      case 4: CopyField(); break;
      case 5: Repeat(); break;
      case 6: Drop(); break;
      case 7: Swap(); break;
      case 8: User()[kRepeat.offset] = kRepeats[Pick(std::size(kRepeats))]; break;
      default: SetRandomCounter(); break;
    }
    return kHeader + users_ * kEntry;
  }

 private:
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::uint8_t* Entry(std::size_t index) { return data_ + kHeader + index * kEntry; }
  std::uint8_t* User() { return Entry(Pick(users_)); }
  const Field& AnyField() { return kFields[Pick(std::size(kFields))]; }

  static void Put(std::uint8_t* at, const Field& field, std::int64_t value) {
    auto raw = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < field.size; ++i) at[field.offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
  }

  void SetEdge() {
    const Field& field = Pick(3) == 0 ? kLength : kCounters[Pick(std::size(kCounters))];
    Put(User(), field, kEdges[Pick(std::size(kEdges))]);
  }
  void MutateField() {
    const Field& field = AnyField();
    (void)LLVMFuzzerMutate(User() + field.offset, field.size, field.size);
  }
  void CopyField() {
    // A copied name brings its length along.
    Field field = AnyField();
    if (field.offset == kName.offset) field = {kLength.offset, kLength.size + kName.size};
    std::uint8_t* to = User();
    const std::uint8_t* from = User();
    std::memmove(to + field.offset, from + field.offset, field.size);
  }
  void Repeat() {
    if (kHeader + (users_ + 1) * kEntry > maxSize_) return Drop();
    const std::size_t from = Pick(users_);
    const std::size_t to = Pick(users_ + 1);
    std::memmove(Entry(to + 1), Entry(to), (users_ - to) * kEntry);
    std::memcpy(Entry(to), Entry(from < to ? from : from + 1), kEntry);
    ++users_;
  }
  void Drop() {
    if (users_ <= 1) return SetEdge();
    const std::size_t at = Pick(users_);
    std::memmove(Entry(at), Entry(at + 1), (users_ - at - 1) * kEntry);
    --users_;
  }
  void Swap() {
    std::uint8_t* a = User();
    std::uint8_t* b = User();
    for (std::size_t i = 0; i < kEntry; ++i) std::swap(a[i], b[i]);
  }
  void SetRandomCounter() {
    const Field& field = kCounters[Pick(std::size(kCounters))];
    Put(User(), field, static_cast<std::int64_t>(random_()) - (field.size == 4 ? 1073741824 : 0));
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t maxSize_;
  std::size_t users_ = 0;
  std::minstd_rand random_;
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  return Mutation(data, size, maxSize, seed).Apply();
}

// The header of either input, the users of the first up to a point, then
// those of the second from a point: the users of two boards mixed.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                                                 std::size_t maxOutSize, unsigned int seed) {
  std::minstd_rand random(seed);
  if (firstSize < kHeader || secondSize < kHeader || maxOutSize < kHeader) return 0;
  const std::size_t firstUsers = (firstSize - kHeader) / kEntry;
  const std::size_t secondUsers = (secondSize - kHeader) / kEntry;
  const std::size_t keep = random() % (firstUsers + 1);
  const std::size_t from = random() % (secondUsers + 1);
  std::memcpy(out, random() % 2 == 0 ? first : second, kHeader);
  std::size_t size = kHeader;
  for (std::size_t i = 0; i < keep && size + kEntry <= maxOutSize; ++i, size += kEntry)
    std::memcpy(out + size, first + kHeader + i * kEntry, kEntry);
  for (std::size_t i = from; i < secondUsers && size + kEntry <= maxOutSize; ++i, size += kEntry)
    std::memcpy(out + size, second + kHeader + i * kEntry, kEntry);
  return size;
}
