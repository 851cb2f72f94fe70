// The user-file fuzzer's mutations. A user file is whole 1567-byte records,
// and of each record only the name (a length byte and 36 characters) and the
// three counters are read; a mutation of any other byte is wasted, and one
// that cuts a record sends the run to the census's partial-record stop. So
// most mutations keep the input whole records and change one of those
// fields, copy one user's name or counter onto another (equal names, ties),
// or add, drop, repeat or swap a record; one in eight is libFuzzer's own on
// any byte, partial records included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::size_t kRecord = 1567;
constexpr std::size_t kBbsRecords = 2;  // the BBS's own, never ranked

struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kNameLength{0, 1};
constexpr Field kNameText{1, 36};
constexpr Field kUploads{409, 4};
constexpr Field kCalls{427, 2};
constexpr Field kPosts{429, 2};
constexpr Field kFields[] = {kNameLength, kNameText, kUploads, kCalls, kPosts};
constexpr Field kCounters[] = {kUploads, kCalls, kPosts};

// Values at the edges of each field: empty, full and too long names;
// signed limits of the uploads; the 16-bit limits of calls and posts.
constexpr std::int64_t kEdges[] = {0, 1, 2, 15, 16, 35, 36, 37, 255, 1023, 1024, 1025, 32767, 32768, 65535, 65536,
                                   2147483647, -2147483648LL, -1, -2};

class Mutation {
 public:
  Mutation(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
      : data_(data), size_(size), maxSize_(maxSize), random_(seed) {}

  std::size_t Apply() {
    if (Pick(8) == 0 || maxSize_ < (kBbsRecords + 1) * kRecord) return LLVMFuzzerMutate(data_, size_, maxSize_);
    // Whole records from here: a partial tail goes, and a file with no
    // user gets one.
    records_ = std::max(size_ / kRecord, kBbsRecords + 1);
    if (size_ < records_ * kRecord) std::memset(data_ + size_, 0, records_ * kRecord - size_);
    switch (Pick(7)) {
      case 0: SetEdge(); break;
      case 1: MutateField(); break;
      case 2: CopyField(); break;
      case 3: Repeat(); break;
      case 4: Drop(); break;
      case 5: Swap(); break;
      default: SetRandomCounter(); break;
    }
    return records_ * kRecord;
  }

 private:
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::uint8_t* Record(std::size_t index) { return data_ + index * kRecord; }
  std::size_t User() { return kBbsRecords + Pick(records_ - kBbsRecords); }
  const Field& AnyField() { return kFields[Pick(std::size(kFields))]; }

  static void Put(std::uint8_t* at, const Field& field, std::int64_t value) {
    auto raw = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < field.size && i < 8; ++i) at[field.offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
  }

  void SetEdge() {
    const Field& field = Pick(3) == 0 ? kNameLength : kCounters[Pick(std::size(kCounters))];
    Put(Record(User()), field, kEdges[Pick(std::size(kEdges))]);
  }
  void MutateField() {
    const Field& field = AnyField();
    std::uint8_t* at = Record(User()) + field.offset;
    (void)LLVMFuzzerMutate(at, field.size, field.size);
  }
  void CopyField() {
    // A copied name brings its length along.
    Field field = AnyField();
    if (field.offset == kNameText.offset) field = {0, 1 + kNameText.size};
    std::uint8_t* to = Record(User());
    const std::uint8_t* from = Record(User());
    std::memmove(to + field.offset, from + field.offset, field.size);
  }
  void Repeat() {
    if ((records_ + 1) * kRecord > maxSize_) return Drop();
    std::size_t from = Pick(records_);
    std::size_t to = Pick(records_ + 1);
    std::memmove(Record(to + 1), Record(to), (records_ - to) * kRecord);
    std::memcpy(Record(to), Record(from < to ? from : from + 1), kRecord);
    ++records_;
  }
  void Drop() {
    if (records_ <= kBbsRecords + 1) return SetEdge();
    std::size_t at = Pick(records_);
    std::memmove(Record(at), Record(at + 1), (records_ - at - 1) * kRecord);
    --records_;
  }
  void Swap() {
    std::size_t a = User();
    std::size_t b = User();
    for (std::size_t i = 0; i < kRecord; ++i) std::swap(Record(a)[i], Record(b)[i]);
  }
  void SetRandomCounter() {
    const Field& field = kCounters[Pick(std::size(kCounters))];
    Put(Record(User()), field, static_cast<std::int64_t>(random_()) - (field.size == 4 ? 1073741824 : 0));
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t maxSize_;
  std::size_t records_ = 0;
  std::minstd_rand random_;
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  return Mutation(data, size, maxSize, seed).Apply();
}

// Whole records of the first input up to a point, then whole records of the
// second from a point: the users of two files mixed.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxOutSize, unsigned int seed) {
  std::minstd_rand random(seed);
  const std::size_t firstRecords = firstSize / kRecord;
  const std::size_t secondRecords = secondSize / kRecord;
  const std::size_t keep = firstRecords == 0 ? 0 : random() % (firstRecords + 1);
  const std::size_t from = secondRecords == 0 ? 0 : random() % (secondRecords + 1);
  std::size_t size = 0;
  for (std::size_t i = 0; i < keep && size + kRecord <= maxOutSize; ++i, size += kRecord)
    std::memcpy(out + size, first + i * kRecord, kRecord);
  for (std::size_t i = from; i < secondRecords && size + kRecord <= maxOutSize; ++i, size += kRecord)
    std::memcpy(out + size, second + i * kRecord, kRecord);
  return size;
}
