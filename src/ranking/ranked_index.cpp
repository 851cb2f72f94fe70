/*
 * Find loads the ranked file into records_ on its first call and then looks names up through
 * buckets_, an open-addressed hash table of record indexes with -1 for an empty bucket. A failure
 * met while loading is kept in tail_ and raised only when a name is not in the table.
 */
#include "ranking/ranked_index.hpp"

namespace zelto {
namespace {

std::size_t Hash(const NameField& name) {
  std::uint32_t hash = 2166136261u ^ name.length;
  for (std::size_t i = 0; i < name.length && i < kNameCapacity; ++i)
    hash = (hash ^ static_cast<unsigned char>(name.text[i])) * 16777619u;
  return hash;
}

}  // namespace

void RankedIndex::Load() {
  loaded_ = true;
  buckets_.fill(-1);
  Check(file_.Open(path_, sizeof(RankedStatRecord)), stage_, fileNumber_);
  for (;;) {
    bool atEnd = false;
    if ((tail_ = file_.AtEnd(atEnd)) || atEnd) return;
    // Asked only after AtEnd, so a file that fills the table exactly does not count as having
    // more.
    if (count_ == records_.size()) {
      beyond_ = true;
      return;
    }
    if ((tail_ = file_.Read(&records_[count_]))) return;
    const NameField& name = records_[count_].name;
    std::size_t bucket = Hash(name) % kBuckets;
    // Probing stops at an equal name, so of records 3 and 7 with one name the bucket keeps 3. Half
    // the buckets or more stay empty, which ends every probe.
    while (buckets_[bucket] >= 0 && !SameName(records_[static_cast<std::size_t>(buckets_[bucket])].name, name))
      bucket = (bucket + 1) % kBuckets;
    if (buckets_[bucket] < 0) buckets_[bucket] = static_cast<std::int16_t>(count_);
    ++count_;
  }
}

const RankedStatRecord* RankedIndex::Find(const NameField& name) {
  if (!loaded_) Load();
  for (std::size_t bucket = Hash(name) % kBuckets; buckets_[bucket] >= 0; bucket = (bucket + 1) % kBuckets) {
    const RankedStatRecord& record = records_[static_cast<std::size_t>(buckets_[bucket])];
    if (SameName(record.name, name)) return &record;
  }
  Check(tail_, stage_, fileNumber_);
  return beyond_ ? ScanBeyond(name) : nullptr;
}

// A ranked file holds at most 1024 records as the ranking writes it; one that
// has grown since is searched past the table the slow way, from its start.
const RankedStatRecord* RankedIndex::ScanBeyond(const NameField& name) {
  // Static, so the returned pointer outlives the call, but the next scan overwrites the record.
  static RankedStatRecord record;
  Check(file_.Close(), stage_, fileNumber_);
  Check(file_.Open(path_, sizeof(RankedStatRecord)), stage_, fileNumber_);
  for (;;) {
    bool atEnd = false;
    Check(file_.AtEnd(atEnd), stage_, fileNumber_);
    if (atEnd) return nullptr;
    Check(file_.Read(&record), stage_, fileNumber_);
    if (SameName(record.name, name)) return &record;
  }
}

void RankedIndex::Close() {
  if (file_.IsOpen()) Check(file_.Close(), stage_, fileNumber_);
}

}  // namespace zelto
