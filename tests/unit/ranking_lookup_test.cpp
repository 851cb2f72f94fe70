// Name lookups in a ranked work file with a damaged tail. Read from the top,
// a lookup that meets its name before the damage succeeds and one that
// reaches the damage stops the run with error 100; the index of the totals
// stage must fail at the same lookups, not sooner and not later.
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oracle.hpp"
#include "ranking/ranked_index.hpp"
#include "ranking_support.hpp"

namespace zelto_test {
namespace {

using oracle::LookupEnd;

struct LookupCase {
  const char* title;
  std::vector<std::string> names;  // whole records, points from the count down
  std::size_t tail;                // bytes of a partial record after them
  std::string tailName;            // the name the partial record starts with
  std::string wanted;
  LookupEnd end;
  std::size_t record;  // the record found, for kFound
};

std::vector<unsigned char> NameField(const std::string& name) {
  std::vector<unsigned char> field(oracle::kNameFieldSize, 0);
  field[0] = static_cast<unsigned char>(name.size());
  std::memcpy(field.data() + 1, name.data(), name.size());
  return field;
}

Bytes RankedFile(const LookupCase& c) {
  Bytes file;
  auto points = static_cast<std::int32_t>(c.names.size());
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    Bytes record = NameField(c.names[i]);
    record.resize(oracle::kRankedRecordSize);
    // A value no two records share, so a wrong record shows.
    PutInt32(record, 37, static_cast<std::int32_t>(1000 + i));
    PutInt32(record, 41, points--);
    file.insert(file.end(), record.begin(), record.end());
  }
  Bytes partial = NameField(c.tailName);
  partial.resize(oracle::kRankedRecordSize);
  file.insert(file.end(), partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(c.tail));
  return file;
}

// More records than a ranking writes (the file has grown since): the table
// holds the first 1024, and the rest is looked through from the start.
std::vector<std::string> ManyNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("User" + std::to_string(i));
  return names;
}

const LookupCase kCases[] = {
    {"FoundBeforeDamage", {"Ann", "Ben", "Cid", "Dee", "Eve"}, 10, "", "Cid", LookupEnd::kFound, 2},
    {"FoundInLastWholeRecord", {"Ann", "Ben", "Cid", "Dee", "Eve"}, 10, "", "Eve", LookupEnd::kFound, 4},
    {"FirstOfTwoEqualNames", {"Ann", "Dup", "Ben", "Dup"}, 44, "", "Dup", LookupEnd::kFound, 1},
    {"MissingReachesDamage", {"Ann", "Ben", "Cid", "Dee", "Eve"}, 10, "", "Zed", LookupEnd::kShortRead, 5},
    {"OnlyInPartialRecord", {"Ann", "Ben"}, 20, "Quin", "Quin", LookupEnd::kShortRead, 2},
    {"CaseDiffersReachesDamage", {"Ann", "Ben"}, 1, "", "ann", LookupEnd::kShortRead, 2},
    {"TrailingSpaceReachesDamage", {"Ann", "Ben"}, 1, "", "Ben ", LookupEnd::kShortRead, 2},
    {"EmptyNameFound", {"Ann", "", "Ben"}, 10, "", "", LookupEnd::kFound, 1},
    {"MissingWithoutDamage", {"Ann", "Ben", "Cid"}, 0, "", "ann", LookupEnd::kMissing, 3},
    {"NothingButDamage", {}, 30, "Ann", "Ann", LookupEnd::kShortRead, 0},
    {"LastInTheTable", ManyNames(1100), 0, "", "User1023", LookupEnd::kFound, 1023},
    {"FoundPastTheTable", ManyNames(1100), 0, "", "User1050", LookupEnd::kFound, 1050},
    {"MissingPastTheTable", ManyNames(1100), 0, "", "Nobody", LookupEnd::kMissing, 1100},
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.title << " for \"" << c.wanted << "\""; }

class RankedLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(RankedLookup, StopsWhereReadingFromTheTopStops) {
  const LookupCase& c = GetParam();
  const Bytes file = RankedFile(c);
  const std::vector<unsigned char> wanted = NameField(c.wanted);

  // The literal lookup first, so that the row itself is known to be right.
  const oracle::LookupResult literal = oracle::LookUp(file, wanted.data());
  ASSERT_EQ(literal.end, c.end);
  if (c.end == LookupEnd::kFound) {
    ASSERT_EQ(literal.record, c.record);
  }

  Scratch dir;
  const std::string path = dir / "calqsort.dat";
  WriteBytes(path, file);
  zelto::NameField name{};
  std::memcpy(&name, wanted.data(), sizeof name);

  // In the totals stage the index is used for one user after another; an
  // earlier lookup that succeeds must not change what a later one does.
  auto lookUp = [&]() -> const zelto::RankedIndex::Entry* {
    auto index = std::make_unique<zelto::RankedIndex>();
    auto table = std::make_unique<zelto::RankedIndex::Table>();
    index->LookUpIn(path.c_str(), zelto::Stage::kTotals, 3, *table);
    if (!c.names.empty()) {
      zelto::NameField first{};
      const std::vector<unsigned char> field = NameField(c.names[0]);
      std::memcpy(&first, field.data(), sizeof first);
      const zelto::RankedIndex::Entry* found = index->Find(first);
      if (found == nullptr || found->value.get() != 1000) std::abort();
    }
    const zelto::RankedIndex::Entry* found = index->Find(name);
    static zelto::RankedIndex::Entry copy;
    if (found != nullptr) copy = *found;
    index->Close();
    return found != nullptr ? &copy : nullptr;
  };

  switch (c.end) {
    case LookupEnd::kFound: {
      const zelto::RankedIndex::Entry* found = lookUp();
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->value.get(), static_cast<std::int32_t>(1000 + c.record));
      EXPECT_EQ(found->points.get(), static_cast<std::int32_t>(c.names.size() - c.record));
      break;
    }
    case LookupEnd::kMissing: EXPECT_EQ(lookUp(), nullptr); break;
    case LookupEnd::kShortRead:
      // The failure stop ends the process with the error number as status.
      EXPECT_EXIT(lookUp(), ::testing::ExitedWithCode(100),
                  "cannot read the work file .*: it ends inside a record or before it");
      break;
  }
}

std::string CaseName(const ::testing::TestParamInfo<LookupCase>& param) { return param.param.title; }

INSTANTIATE_TEST_SUITE_P(DamagedTail, RankedLookup, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace zelto_test
