// Name lookup in a ranked work file: the first record with an equal name.
//
// The file is read once, at the first lookup, into a table with a hash index
// of first occurrences. A lookup then gives what reading the file from its
// first record until the name matches would give, failures included: a name
// found before a damaged tail of the file is found, and a name that is
// missing reaches the damage and fails there.
#pragma once

#include <array>
#include <cstdint>

#include "common/census.hpp"
#include "common/failure.hpp"
#include "common/records.hpp"
#include "common/work_area.hpp"
#include "platform/record_reader.hpp"
#include "ranking/name_key.hpp"

namespace zelto {

class RankedIndex {
 public:
  // What a lookup gives of a record: its value and points.
  struct Entry {
    NameKey key;
    Int32 value;
    Int32 points;
  };

  // Where an index keeps its records and reads its file: the caller's, the
  // totals stage's in the work area. Made without a value; Load writes what
  // a lookup looks at.
  struct Table {
    static constexpr std::size_t kBuckets = 2048;  // twice the largest ranking
    std::array<Entry, kMaxUsers> entries;
    std::array<std::int16_t, kBuckets> buckets;
    unsigned char piece[kWorkFilePiece];
  };

  // The ranked file it looks names up in, its place in the failure
  // locations and its table; before the first lookup.
  void LookUpIn(const char* path, Stage stage, int fileNumber, Table& table) {
    path_ = path;
    stage_ = stage;
    fileNumber_ = fileNumber;
    table_ = &table;
  }

  // The first record named `name`, or nullptr when there is none; `key` is
  // KeyOf(name).
  const Entry* Find(const NameField& name, const NameKey& key);
  const Entry* Find(const NameField& name) { return Find(name, KeyOf(name)); }

  // Closes the file if a lookup opened it.
  void Close();

 private:
  void Load();
  const Entry* ScanBeyond(const NameField& name);

  const char* path_ = nullptr;
  Stage stage_{};
  int fileNumber_ = 0;
  Table* table_ = nullptr;
  platform::RecordReader file_;
  bool loaded_ = false;
  std::size_t count_ = 0;
  // How reading on after the last record in the table ends: at the file's end
  // (no failure), at a failure, or with more records than the table holds.
  platform::Outcome tail_{};
  bool beyond_ = false;
  Entry found_{};  // what ScanBeyond found
};

}  // namespace zelto
