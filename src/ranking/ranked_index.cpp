/*
 * Answers name lookups from a hash table over the file's leading records, with linear probing from
 * bucket to bucket. The first Find triggers Load, which fills the table and notes in tail_ and
 * beyond_ how reading ended; later calls reuse all three. Only a name missing from the table makes
 * Find act on that ending, by reporting the failure or scanning the file again.
 */
#include "ranking/ranked_index.hpp"

#include <cstring>

namespace zelto {
namespace {

constexpr std::size_t kBucketBits = 11;
static_assert(RankedIndex::Table::kBuckets == std::size_t{1} << kBucketBits);

std::size_t BucketOf(const NameKey& key) { return static_cast<std::size_t>(Hash(key) >> (64 - kBucketBits)); }
// Wraps at the end: after bucket 2047 comes 0.
std::size_t Next(std::size_t bucket) { return (bucket + 1) & (RankedIndex::Table::kBuckets - 1); }

RankedIndex::Entry EntryOf(const unsigned char* record) {
  RankedIndex::Entry entry;
  // The key is taken from the record's start, so the name must stay its first field.
  entry.key = KeyOf(record);
  std::memcpy(&entry.value, record + offsetof(RankedStatRecord, value), sizeof entry.value);
  std::memcpy(&entry.points, record + offsetof(RankedStatRecord, points), sizeof entry.points);
  return entry;
}

}  // namespace

void RankedIndex::Load() {
  loaded_ = true;
  Table& table = *table_;
  table.buckets.fill(-1);
  file_.UseBuffer(table.piece, sizeof table.piece);
  Check(file_.Open(path_, sizeof(RankedStatRecord)), stage_, fileNumber_);
  for (;;) {
    bool atEnd = false;
    // A failure here is kept, not raised: names already loaded must still be found.
    if ((tail_ = file_.AtEnd(atEnd)) || atEnd) return;
    if (count_ == table.entries.size()) {
      beyond_ = true;
      return;
    }
    const unsigned char* record = nullptr;
    std::size_t records = 0;
    if ((tail_ = file_.ReadRecordsInBuffer(record, records, table.entries.size() - count_))) return;
    for (; records > 0; --records, record += sizeof(RankedStatRecord)) {
      const Entry& entry = table.entries[count_] = EntryOf(record);
      std::size_t bucket = BucketOf(entry.key);
      while (table.buckets[bucket] >= 0 &&
             !(table.entries[static_cast<std::size_t>(table.buckets[bucket])].key == entry.key))
        bucket = Next(bucket);
      // A repeated name stops at its first record's bucket and leaves it alone, so the earliest
      // record wins; the repeat still uses up an entry.
      if (table.buckets[bucket] < 0) table.buckets[bucket] = static_cast<std::int16_t>(count_);
      ++count_;
    }
  }
}

const RankedIndex::Entry* RankedIndex::Find(const NameField& name, const NameKey& key) {
  if (!loaded_) Load();
  const Table& table = *table_;
  // An empty bucket proves the name absent, since Load would have put it there at the latest.
  for (std::size_t bucket = BucketOf(key); table.buckets[bucket] >= 0; bucket = Next(bucket)) {
    const Entry& entry = table.entries[static_cast<std::size_t>(table.buckets[bucket])];
    if (entry.key == key) return &entry;
  }
  Check(tail_, stage_, fileNumber_);
  return beyond_ ? ScanBeyond(name) : nullptr;
}

// A ranked file holds at most 1024 records as the ranking writes it; one that
// has grown since is searched past the table the slow way, from its start.
const RankedIndex::Entry* RankedIndex::ScanBeyond(const NameField& name) {
  Check(file_.Close(), stage_, fileNumber_);
  Check(file_.Open(path_, sizeof(RankedStatRecord)), stage_, fileNumber_);
  for (;;) {
    bool atEnd = false;
    Check(file_.AtEnd(atEnd), stage_, fileNumber_);
    if (atEnd) return nullptr;
    const unsigned char* record = nullptr;
    Check(file_.ReadInBuffer(record), stage_, fileNumber_);
    NameField found;
    std::memcpy(&found, record, sizeof found);
    if (SameName(found, name)) {
      // The next scan overwrites this entry, so the pointer returned holds its record only until
      // then.
      found_ = EntryOf(record);
      return &found_;
    }
  }
}

void RankedIndex::Close() {
  // Without a lookup the file was never opened.
  if (file_.IsOpen()) Check(file_.Close(), stage_, fileNumber_);
}

}  // namespace zelto
