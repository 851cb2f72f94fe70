#include "oracle.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace zelto_test::oracle {
namespace {

constexpr std::size_t kNameCapacity = 36;
constexpr std::int32_t kSlotCount = 1024;
constexpr std::int32_t kTopCount = 15;

std::int32_t Get32(const unsigned char* at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | at[i];
  return static_cast<std::int32_t>(value);
}

std::uint16_t Get16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

void Put32(unsigned char* at, std::int32_t value) {
  auto raw = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(raw >> (8 * i));
}

// A read of part of a record in the totals stage: the run stops there.
struct ShortRead {
  int file;
};

void Append(Bytes& file, const unsigned char* record, std::size_t size) {
  file.insert(file.end(), record, record + size);
}

struct Name {
  unsigned char bytes[kNameFieldSize] = {};  // length byte, then 36 characters
};

// The name store: the source's length byte read as 0 to 255, at most 36
// characters kept, the bytes after them left as the buffer had them.
void StoreName(Name& into, const unsigned char* from) {
  std::size_t length = from[0] < kNameCapacity ? from[0] : kNameCapacity;
  into.bytes[0] = static_cast<unsigned char>(length);
  std::memcpy(into.bytes + 1, from + 1, length);
}

// Same length, same bytes: "Bob", "BOB" and "Bob " are three users.
bool EqualNames(const unsigned char* a, const unsigned char* b) {
  if (a[0] != b[0]) return false;
  std::size_t length = a[0] < kNameCapacity ? a[0] : kNameCapacity;
  // Character by character: a fuzzer that watches every memcmp would spend
  // its time on the reference's million lookups instead of the program.
  for (std::size_t i = 1; i <= length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

struct Slot {
  Name name;
  std::int32_t value = 0;
};

struct TopSlot {
  Name name;
  std::int32_t uploads = 0;
  std::int32_t calls = 0;
  std::int32_t posts = 0;
  std::int32_t total = 0;
};

// A record file being read: the next record, and the end test by byte
// position against the file's size.
struct Reader {
  const Bytes& file;
  std::size_t recordSize;
  std::size_t position = 0;

  bool AtEnd() const { return position >= file.size(); }
  // False when fewer than a whole record's bytes are left.
  bool Read(const unsigned char*& record) {
    if (position > file.size() || file.size() - position < recordSize) return false;
    record = file.data() + position;
    position += recordSize;
    return true;
  }
};

// The program's module-level state, zero-filled when it starts.
class Program {
 public:
  explicit Program(const Bytes& userFile) : userFile_(userFile) {}

  WorkFiles Run() {
    Census();
    Extract(files_[0], [](const unsigned char* user) { return Get32(user + 409); });
    Extract(files_[1], [](const unsigned char* user) { return static_cast<std::int32_t>(Get16(user + 427)); });
    Extract(files_[2], [](const unsigned char* user) { return static_cast<std::int32_t>(Get16(user + 429)); });
    RankCategory(files_[0], files_[3]);
    RankCategory(files_[1], files_[4]);
    RankCategory(files_[2], files_[5]);
    Totals();
    SelectTopFifteen();
    return files_;
  }

  TotalsEnding TotalsAndTopFifteen(const Bytes& uploads, const Bytes& calls, const Bytes& posts) {
    files_[3] = uploads;
    files_[4] = calls;
    files_[5] = posts;
    TotalsEnding ending;
    try {
      Totals();
      SelectTopFifteen();
      ending.topFifteen = files_[7];
    } catch (const ShortRead& stop) {
      ending.shortReadFile = stop.file;
    }
    ending.totals = files_[6];
    return ending;
  }

  std::int32_t Census() {
    if (userFile_.size() % kUserRecordSize != 0 || userFile_.size() < 2 * kUserRecordSize)
      throw std::invalid_argument("the oracle takes whole user files of two records or more");
    Reader reader{userFile_, kUserRecordSize};
    const unsigned char* record = nullptr;
    reader.Read(record);
    reader.Read(record);
    userCount_ = 0;
    while (!reader.AtEnd()) {
      reader.Read(record);
      ++userCount_;
    }
    if (userCount_ > kSlotCount) userCount_ = kSlotCount;
    return userCount_;
  }

 private:
  template <typename ValueOf>
  void Extract(Bytes& workFile, ValueOf valueOf) {
    unsigned char stat[kStatRecordSize] = {};  // the stage's one record buffer
    Reader reader{userFile_, kUserRecordSize};
    const unsigned char* user = nullptr;
    reader.Read(user);
    reader.Read(user);
    while (!reader.AtEnd()) {
      if (!reader.Read(user)) throw ShortRead{2};
      Name name;
      std::memcpy(name.bytes, stat, kNameFieldSize);
      StoreName(name, user);
      std::memcpy(stat, name.bytes, kNameFieldSize);
      Put32(stat + 37, valueOf(user));
      Append(workFile, stat, kStatRecordSize);
    }
  }

  // Moves slots position to count - 1 one place down, the last one first,
  // so that slot count's old content is lost, then takes the record.
  void InsertIntoSlotTable(std::int32_t position, Slot record) {
    for (std::int32_t i = userCount_ - 1; i >= position; --i)
      slots_[static_cast<std::size_t>(i) + 1] = slots_[static_cast<std::size_t>(i)];
    slots_[static_cast<std::size_t>(position)] = record;
    placed_ = true;
  }

  void RankCategory(const Bytes& source, Bytes& ranked) {
    Reader reader{source, kStatRecordSize};
    // Only the values are reset: the names stay from the category before.
    for (std::int32_t i = 1; i <= userCount_; ++i) slots_[static_cast<std::size_t>(i)].value = 0;
    while (!reader.AtEnd()) {
      const unsigned char* stat = nullptr;
      if (!reader.Read(stat)) throw std::logic_error("a source work file of part records");
      Slot record;
      std::memcpy(record.name.bytes, stat, kNameFieldSize);
      record.value = Get32(stat + 37);
      placed_ = false;
      // The whole pass, also after the record has found its place.
      for (std::int32_t i = 1; i <= userCount_; ++i)
        if (slots_[static_cast<std::size_t>(i)].value <= record.value && !placed_) InsertIntoSlotTable(i, record);
    }
    std::int32_t points = userCount_;
    unsigned char place[kRankedRecordSize] = {};
    for (std::int32_t i = 1; i <= userCount_; ++i) {
      const Slot& slot = slots_[static_cast<std::size_t>(i)];
      Name name;
      std::memcpy(name.bytes, place, kNameFieldSize);
      StoreName(name, slot.name.bytes);
      std::memcpy(place, name.bytes, kNameFieldSize);
      Put32(place + 37, slot.value);
      Put32(place + 41, points);
      Append(ranked, place, kRankedRecordSize);
      --points;
    }
  }

  // Reads `file` from its first record until a record has the name; the
  // placed flag is the found marker.
  const unsigned char* Find(const Bytes& file, const unsigned char* name, int fileNumber) {
    placed_ = false;
    Reader reader{file, kRankedRecordSize};
    const unsigned char* record = nullptr;
    while (!placed_ && !reader.AtEnd()) {
      if (!reader.Read(record)) throw ShortRead{fileNumber};
      if (EqualNames(record, name)) placed_ = true;
    }
    return placed_ ? record : nullptr;
  }

  void Totals() {
    Reader uploads{files_[3], kRankedRecordSize};
    unsigned char user[kTotalRecordSize] = {};
    while (!uploads.AtEnd()) {
      const unsigned char* place = nullptr;
      if (!uploads.Read(place)) throw ShortRead{2};
      const std::int32_t uploadPoints = Get32(place + 41);
      Put32(user + 37, Get32(place + 37));
      Name name;
      std::memcpy(name.bytes, user, kNameFieldSize);
      StoreName(name, place);
      std::memcpy(user, name.bytes, kNameFieldSize);

      std::int32_t callPoints = 0;
      std::int32_t postPoints = 0;
      if (const unsigned char* call = Find(files_[4], user, 3)) {
        Put32(user + 41, Get32(call + 37));
        callPoints = Get32(call + 41);
      } else {
        Put32(user + 41, 0);
      }
      if (const unsigned char* post = Find(files_[5], user, 4)) {
        Put32(user + 45, Get32(post + 37));
        postPoints = Get32(post + 41);
      } else {
        Put32(user + 45, 0);
      }
      auto total = static_cast<std::uint32_t>(uploadPoints) + static_cast<std::uint32_t>(callPoints) +
                   static_cast<std::uint32_t>(postPoints);
      Put32(user + 49, static_cast<std::int32_t>(total));
      Append(files_[6], user, kTotalRecordSize);
    }
  }

  void InsertIntoTopTable(std::int32_t position, const TopSlot& record) {
    for (std::int32_t i = kTopCount - 1; i >= position; --i)
      top_[static_cast<std::size_t>(i) + 1] = top_[static_cast<std::size_t>(i)];
    top_[static_cast<std::size_t>(position)] = record;
    placed_ = true;
  }

  void SelectTopFifteen() {
    Reader totals{files_[6], kTotalRecordSize};
    // Only the totals are reset; the rest of a slot no user reaches stays
    // as the program started: all zero.
    for (std::int32_t i = 1; i <= kTopCount; ++i) top_[static_cast<std::size_t>(i)].total = 0;
    while (!totals.AtEnd()) {
      const unsigned char* at = nullptr;
      if (!totals.Read(at)) throw std::logic_error("a totals file of part records");
      TopSlot record;
      std::memcpy(record.name.bytes, at, kNameFieldSize);
      record.uploads = Get32(at + 37);
      record.calls = Get32(at + 41);
      record.posts = Get32(at + 45);
      record.total = Get32(at + 49);
      placed_ = false;
      for (std::int32_t i = 1; i <= kTopCount; ++i)
        if (top_[static_cast<std::size_t>(i)].total <= record.total && !placed_) InsertIntoTopTable(i, record);
    }
    for (std::int32_t i = 1; i <= kTopCount; ++i) {
      const TopSlot& slot = top_[static_cast<std::size_t>(i)];
      unsigned char out[kTotalRecordSize] = {};
      std::memcpy(out, slot.name.bytes, kNameFieldSize);
      Put32(out + 37, slot.uploads);
      Put32(out + 41, slot.calls);
      Put32(out + 45, slot.posts);
      Put32(out + 49, slot.total);
      Append(files_[7], out, kTotalRecordSize);
    }
  }

  const Bytes& userFile_;
  WorkFiles files_{};
  std::int32_t userCount_ = 0;
  bool placed_ = false;
  // Slots numbered from 1, as the passes count them; index 0 is unused.
  std::array<Slot, kSlotCount + 1> slots_{};
  std::array<TopSlot, kTopCount + 1> top_{};
};

}  // namespace

WorkFiles Run(const Bytes& userFile) { return std::make_unique<Program>(userFile)->Run(); }

TotalsEnding TotalsAndTopFifteen(const Bytes& uploadRanking, const Bytes& callRanking, const Bytes& postRanking) {
  static const Bytes kNoUserFile;
  return std::make_unique<Program>(kNoUserFile)->TotalsAndTopFifteen(uploadRanking, callRanking, postRanking);
}

std::int32_t UserCount(const Bytes& userFile) { return std::make_unique<Program>(userFile)->Census(); }

LookupResult LookUp(const Bytes& rankedFile, const unsigned char* nameField) {
  Reader reader{rankedFile, kRankedRecordSize};
  std::size_t index = 0;
  while (!reader.AtEnd()) {
    const unsigned char* record = nullptr;
    if (!reader.Read(record)) return {LookupEnd::kShortRead, index};
    if (EqualNames(record, nameField)) return {LookupEnd::kFound, index};
    ++index;
  }
  return {LookupEnd::kMissing, index};
}

}  // namespace zelto_test::oracle
