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
#include "platform/record_reader.hpp"

namespace zelto {

class RankedIndex {
 public:
  // The ranked file it looks names up in, and its place in the failure
  // locations; before the first lookup.
  void LookUpIn(const char* path, Stage stage, int fileNumber) {
    path_ = path;
    stage_ = stage;
    fileNumber_ = fileNumber;
  }

  // The first record named `name`, or nullptr when there is none.
  const RankedStatRecord* Find(const NameField& name);

  // Closes the file if a lookup opened it.
  void Close();

 private:
  static constexpr std::size_t kBuckets = 2048;  // twice the largest ranking

  void Load();
  const RankedStatRecord* ScanBeyond(const NameField& name);

  const char* path_ = nullptr;
  Stage stage_{};
  int fileNumber_ = 0;
  platform::RecordReader file_;
  bool loaded_ = false;
  std::size_t count_ = 0;
  // How reading on after the last record in the table ends: at the file's end
  // (no failure), at a failure, or with more records than the table holds.
  platform::Outcome tail_{};
  bool beyond_ = false;
  std::array<RankedStatRecord, kMaxUsers> records_{};
  std::array<std::int16_t, kBuckets> buckets_{};
};

}  // namespace zelto
