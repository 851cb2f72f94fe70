// The slow reference for the ranking pipeline: the stages done the long way,
// step by step as the nightly run was first written, over bytes in memory.
// Slot table and top table with their insertion passes, lookups that read a
// ranked file from its first record, and the shared "placed" flag. The real
// program takes faster roads (a bounded heap, a hash index); the tests hold
// it to the work files this one makes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto_test::oracle {

using Bytes = std::vector<unsigned char>;

inline constexpr std::size_t kUserRecordSize = 1567;
inline constexpr std::size_t kStatRecordSize = 41;
inline constexpr std::size_t kRankedRecordSize = 45;
inline constexpr std::size_t kTotalRecordSize = 53;
inline constexpr std::size_t kNameFieldSize = 37;

// The eight work files of one run, in the order of kWorkFileNames:
// ul, call, post, ulqsort, calqsort, posqsort, totalq, top15q.
using WorkFiles = std::array<Bytes, 8>;

// What a run makes of a user file of whole 1567-byte records, at least two.
WorkFiles Run(const Bytes& userFile);

// The users the ranking takes part in: records after the first two, at most
// 1024.
std::int32_t UserCount(const Bytes& userFile);

// One name lookup in a ranked work file, reading from its first record until
// the name matches. A read that finds fewer than 45 bytes left stops the run
// with error 100.
enum class LookupEnd { kFound, kMissing, kShortRead };
struct LookupResult {
  LookupEnd end = LookupEnd::kMissing;
  std::size_t record = 0;  // the record found, counted from 0
};
LookupResult LookUp(const Bytes& rankedFile, const unsigned char* nameField);

// What the totals and the top-fifteen stages make of the three ranked work
// files as a damaged or foreign folder may hold them: any bytes, a partial
// last record included. A read that finds only part of a record stops the
// run with error 100 in the totals stage, in its file 2 (the upload
// ranking), 3 (calls) or 4 (posts), and the totals written before it stay.
struct TotalsEnding {
  int shortReadFile = 0;  // 0: both stages complete
  Bytes totals;           // totalq.dat
  Bytes topFifteen;       // top15q.dat, made only after complete totals
};
TotalsEnding TotalsAndTopFifteen(const Bytes& uploadRanking, const Bytes& callRanking, const Bytes& postRanking);

// The two bulletins of a "top15q.dat" of at least fifteen whole records,
// put together piece by piece from the table as the sysop's documentation
// draws it (tests/unit/oracle_bulletins.cpp): the plain one, then the ANSI
// one.
Bytes PlainBulletin(const Bytes& topFifteen);
Bytes AnsiBulletin(const Bytes& topFifteen);

}  // namespace zelto_test::oracle
