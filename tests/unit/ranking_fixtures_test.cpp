// What the rankings, the totals and the top fifteen make of small user
// tables, row by row as a sysop would check them by hand.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oracle.hpp"
#include "ranking_support.hpp"

namespace zelto_test {
namespace {

// One record of a work file: its name and its integer fields in file order,
// (value) for "ul.dat", (value, points) for a ranking, (uploads, calls,
// posts, total) for "totalq.dat" and "top15q.dat". `zero` asks for a record
// of nothing but zero bytes.
struct Row {
  std::string name;
  std::vector<std::int32_t> fields;
  bool zero = false;
};

const Row kZeroRecord{"", {0, 0, 0, 0}, true};

// Rows of one work file from record `from` on, and how many records it has.
struct Expect {
  const char* file;
  std::size_t count;
  std::size_t from;
  std::vector<Row> rows;
};

struct Fixture {
  const char* title;
  std::vector<TableUser> users;
  std::vector<Expect> expects;
};

std::string Numbered(const char* prefix, std::size_t i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%04zu", prefix, i);
  return buffer;
}

// `count` users named prefix0000 on, all with the same counters.
std::vector<TableUser> Fill(std::size_t count, const char* prefix, std::int64_t uploads, std::int64_t calls,
                            std::int64_t posts) {
  std::vector<TableUser> users;
  for (std::size_t i = 0; i < count; ++i) users.push_back({Numbered(prefix, i), uploads, calls, posts, ""});
  return users;
}

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<Row> Then(std::vector<Row> rows, std::size_t zeros) {
  rows.insert(rows.end(), zeros, kZeroRecord);
  return rows;
}

std::vector<TableUser> Join(std::vector<TableUser> a, const std::vector<TableUser>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Check(const Fixture& fixture, const WorkFileSet& files) {
  for (const Expect& expect : fixture.expects) {
    SCOPED_TRACE(expect.file);
    const std::size_t index = WorkFileIndex(expect.file);
    ASSERT_TRUE(files[index].has_value()) << expect.file << " does not exist";
    const Bytes& file = *files[index];
    const std::size_t size = kWorkRecordSizes[index];
    ASSERT_EQ(file.size(), expect.count * size) << expect.file << " has " << file.size() << " bytes";
    for (std::size_t k = 0; k < expect.rows.size(); ++k) {
      const Row& row = expect.rows[k];
      const std::size_t at = (expect.from + k) * size;
      ASSERT_LE(at + size, file.size());
      SCOPED_TRACE("record " + std::to_string(expect.from + k));
      if (row.zero) {
        EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + size)),
                  Bytes(size, 0));
        continue;
      }
      EXPECT_EQ(ShowName(&file[at]), row.name);
      ASSERT_EQ(row.fields.size(), (size - 37) / 4);
      for (std::size_t f = 0; f < row.fields.size(); ++f)
        EXPECT_EQ(Int32At(file, at + 37 + 4 * f), row.fields[f]) << "field " << f;
    }
  }
}

void PrintTo(const Fixture& fixture, std::ostream* out) {
  *out << fixture.title << " (" << fixture.users.size() << " users)";
}

class Fixtures : public ::testing::TestWithParam<Fixture> {};

// Runs the fixture's user table through the program and holds the work files
// to the rows given; the literal stages must agree with both.
TEST_P(Fixtures, WorkFilesHoldTheRows) {
  const Fixture& fixture = GetParam();
  Scratch dir;
  MakeUserFileFromTable(dir, fixture.users);
  const WorkFileSet files = RunUntilCleanUp(dir);
  Check(fixture, files);

  const oracle::WorkFiles expected = oracle::Run(*ReadBytes(dir / "users.dat"));
  for (std::size_t i = 0; i < kWorkFileCount; ++i)
    if (files[i]) {
      EXPECT_TRUE(SameWorkFile(kWorkFileNames[i], expected[i], *files[i], kWorkRecordSizes[i]));
    }
}

std::string FixtureName(const ::testing::TestParamInfo<Fixture>& info) { return info.param.title; }

// ---- Category rankings ------------------------------------------------------

std::vector<Fixture> RankingFixtures() {
  std::vector<Fixture> fixtures;

  // Negative uploads never take a place; the places left over are empty
  // slots: an empty name, value 0, the lowest points.
  fixtures.push_back(
      {"NegativeUploadsLeaveEmptyTail",
       {{"Ann", -5, 1, 1, ""},
        {"Ben", 10, 1, 1, ""},
        {"Cid", -1, 1, 1, ""},
        {"Dee", 0, 1, 1, ""},
        {"Eve", INT32_MIN, 1, 1, ""}},
       {{"ulqsort.dat", 5, 0, {{"Ben", {10, 5}}, {"Dee", {0, 4}}, {"", {0, 3}}, {"", {0, 2}}, {"", {0, 1}}}},
        {"ul.dat", 5, 0, {{"Ann", {-5}}, {"Ben", {10}}, {"Cid", {-1}}, {"Dee", {0}}, {"Eve", {INT32_MIN}}}}}});

  // Equal values never share points: the user read later stands first.
  fixtures.push_back({"AllValuesEqualReverseSourceOrder",
                      {{"Ann", 7, 3, 65535, ""}, {"Ben", 7, 3, 65535, ""}, {"Cid", 7, 3, 65535, ""}},
                      {{"ulqsort.dat", 3, 0, {{"Cid", {7, 3}}, {"Ben", {7, 2}}, {"Ann", {7, 1}}}},
                       {"calqsort.dat", 3, 0, {{"Cid", {3, 3}}, {"Ben", {3, 2}}, {"Ann", {3, 1}}}},
                       {"posqsort.dat", 3, 0, {{"Cid", {65535, 3}}, {"Ben", {65535, 2}}, {"Ann", {65535, 1}}}}}});

  // A value of 0 goes ahead of the empty slots and of earlier zeros; the
  // extremes of the 32-bit range rank like any other value.
  fixtures.push_back({"ZeroAheadOfEmptySlots",
                      {{"Ann", 0, 0, 0, ""},
                       {"Ben", -1, 0, 0, ""},
                       {"Cid", 0, 0, 0, ""},
                       {"Dan", INT32_MAX, 0, 0, ""},
                       {"Eli", -1, 0, 0, ""}},
                      {{"ulqsort.dat",
                        5,
                        0,
                        {{"Dan", {INT32_MAX, 5}}, {"Cid", {0, 4}}, {"Ann", {0, 3}}, {"", {0, 2}}, {"", {0, 1}}}}}});

  // More records than places: 1022 users at 50, then four at 7 for the last
  // two places. Of equal values at the cut, the later records stay.
  fixtures.push_back({"CutAtUserCountKeepsLaterTies",
                      Join(Fill(1022, "F", 50, 0, 0),
                           {{"T1", 7, 0, 0, ""}, {"T2", 7, 0, 0, ""}, {"T3", 7, 0, 0, ""}, {"T4", 7, 0, 0, ""}}),
                      {{"ulqsort.dat", 1024, 0, {{"F1021", {50, 1024}}}},
                       {"ulqsort.dat", 1024, 1021, {{"F0000", {50, 3}}, {"T4", {7, 2}}, {"T3", {7, 1}}}},
                       {"ul.dat", 1026, 1022, {{"T1", {7}}, {"T2", {7}}, {"T3", {7}}, {"T4", {7}}}}}});

  // No users: every work file is there, the rankings empty, and the top
  // fifteen still fifteen records of nothing.
  fixtures.push_back({"NoUsers",
                      {},
                      {{"ul.dat", 0, 0, {}},
                       {"call.dat", 0, 0, {}},
                       {"post.dat", 0, 0, {}},
                       {"ulqsort.dat", 0, 0, {}},
                       {"calqsort.dat", 0, 0, {}},
                       {"posqsort.dat", 0, 0, {}},
                       {"totalq.dat", 0, 0, {}},
                       {"top15q.dat", 15, 0, std::vector<Row>(15, kZeroRecord)}}});

  fixtures.push_back({"OneUser",
                      {{"Solo", 12, 4, 0, ""}},
                      {{"ulqsort.dat", 1, 0, {{"Solo", {12, 1}}}},
                       {"calqsort.dat", 1, 0, {{"Solo", {4, 1}}}},
                       {"posqsort.dat", 1, 0, {{"Solo", {0, 1}}}},
                       {"totalq.dat", 1, 0, {{"Solo", {12, 4, 0, 3}}}},
                       {"top15q.dat", 15, 0, Then({{"Solo", {12, 4, 0, 3}}}, 14)}}});

  // The one place goes to the empty slot when the only user's uploads are
  // negative; its empty name is found in no other ranking.
  fixtures.push_back({"OneUserNegativeUploads",
                      {{"Solo", -12, 4, 9, ""}},
                      {{"ulqsort.dat", 1, 0, {{"", {0, 1}}}},
                       {"calqsort.dat", 1, 0, {{"Solo", {4, 1}}}},
                       {"totalq.dat", 1, 0, {{"", {0, 0, 0, 1}}}}}});

  // Beyond 1024: every record is extracted, only 1024 are ranked, and the
  // best of the late ones gets in.
  fixtures.push_back({"MoreThan1024Records",
                      Join(Fill(1029, "U", 1, 2, 3), {{"Late", 99, 0, 0, ""}}),
                      {{"ul.dat", 1030, 1028, {{"U1028", {1}}, {"Late", {99}}}},
                       {"call.dat", 1030, 1029, {{"Late", {0}}}},
                       {"ulqsort.dat", 1024, 0, {{"Late", {99, 1024}}, {"U1028", {1, 1023}}}},
                       {"ulqsort.dat", 1024, 1023, {{"U0006", {1, 1}}}},
                       {"calqsort.dat", 1024, 0, {{"U1028", {2, 1024}}}},
                       {"calqsort.dat", 1024, 1023, {{"U0005", {2, 1}}}},
                       {"totalq.dat", 1024, 0, {{"Late", {99, 0, 0, 1024}}}}}});

  // A length byte of 50 keeps the first 36 characters.
  fixtures.push_back({"LongNameKeeps36",
                      {{std::string(36, 'n') + "OVERFLOWING-TAIL", 5, 5, 5, ""}, {"Pat", 3, 3, 3, "0=32"}},
                      {{"ul.dat", 2, 0, {{std::string(36, 'n'), {5}}, {"Pat" + Repeat("\\x00", 33), {3}}}}}});
  return fixtures;
}

INSTANTIATE_TEST_SUITE_P(Ranking, Fixtures, ::testing::ValuesIn(RankingFixtures()), FixtureName);

// ---- Totals and the top fifteen ---------------------------------------------

// Seventeen users whose places add up the same in all three categories:
// user i is at place i for uploads, (i + 8) mod 17 for calls and
// (16 - 2i) mod 17 for posts, places counted from 0, so every total is
// 3 * 17 - 24 = 27.
constexpr std::int64_t kEqualUsers = 17;
std::int64_t CallPlace(std::int64_t i) { return (i + 8) % kEqualUsers; }
std::int64_t PostPlace(std::int64_t i) { return ((16 - 2 * i) % kEqualUsers + kEqualUsers) % kEqualUsers; }

std::string Short(const char* prefix, std::int64_t i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%02lld", prefix, static_cast<long long>(i));
  return buffer;
}

std::vector<Fixture> TotalsFixtures() {
  std::vector<Fixture> fixtures;

  // Ann has the fewest calls and posts: her lookups end at the last record.
  fixtures.push_back({"LookupHitsLastRecord",
                      {{"Ann", 10, 0, 0, ""}, {"Ben", 5, 9, 9, ""}},
                      {{"calqsort.dat", 2, 0, {{"Ben", {9, 2}}, {"Ann", {0, 1}}}},
                       {"posqsort.dat", 2, 0, {{"Ben", {9, 2}}, {"Ann", {0, 1}}}},
                       {"totalq.dat", 2, 0, {{"Ann", {10, 0, 0, 4}}, {"Ben", {5, 9, 9, 5}}}}}});

  // Only a user that the call ranking left out can miss there. 1022 callers
  // with no uploads fill the call ranking with "BOB" and "Bob ", and push
  // "Bob" out: he is not found under either, nor are the empty upload places.
  fixtures.push_back(
      {"LookupMissesByCaseAndTrailingSpace",
       Join(Fill(1022, "F", -1, 100, 100), {{"BOB", -1, 50, 50, ""}, {"Bob ", -1, 50, 50, ""}, {"Bob", 10, 0, 0, ""}}),
       {{"calqsort.dat", 1024, 1022, {{"Bob ", {50, 2}}, {"BOB", {50, 1}}}},
        {"ulqsort.dat", 1024, 0, {{"Bob", {10, 1024}}, {"", {0, 1023}}}},
        {"totalq.dat", 1024, 0, {{"Bob", {10, 0, 0, 1024}}, {"", {0, 0, 0, 1023}}}},
        {"totalq.dat", 1024, 1023, {{"", {0, 0, 0, 1}}}}}});

  // An empty name is a name: both empty upload places take the first empty
  // name of the call and post rankings.
  fixtures.push_back({"EmptyNamesMatchFirstEmpty",
                      {{"", 5, 7, 1, ""}, {"Al", -3, 2, 9, ""}},
                      {{"posqsort.dat", 2, 0, {{"Al", {9, 2}}, {"", {1, 1}}}},
                       {"totalq.dat", 2, 0, {{"", {5, 7, 1, 5}}, {"", {0, 7, 1, 4}}}}}});

  // Two users under one name both get the first record of that name; fewer
  // than fifteen users leave zero records behind them in the top fifteen.
  fixtures.push_back(
      {"DuplicateNamesTakeFirstRecord",
       {{"Dup", 10, 1, 2, ""}, {"Xan", 5, 3, 3, ""}, {"Dup", 1, 9, 9, ""}},
       {{"calqsort.dat", 3, 0, {{"Dup", {9, 3}}, {"Xan", {3, 2}}, {"Dup", {1, 1}}}},
        {"totalq.dat", 3, 0, {{"Dup", {10, 9, 9, 9}}, {"Xan", {5, 3, 3, 6}}, {"Dup", {1, 9, 9, 7}}}},
        {"top15q.dat", 15, 0, Then({{"Dup", {10, 9, 9, 9}}, {"Dup", {1, 9, 9, 7}}, {"Xan", {5, 3, 3, 6}}}, 12)}}});

  {
    Fixture exactly{"ExactlyFifteen", {}, {}};
    std::vector<Row> top;
    for (std::int64_t i = 1; i <= 15; ++i) exactly.users.push_back({Short("U", i), i, i, i, ""});
    for (std::int32_t i = 15; i >= 1; --i) top.push_back({Short("U", i), {i, i, i, 3 * i}});
    exactly.expects.push_back({"top15q.dat", 15, 0, top});
    fixtures.push_back(exactly);
  }
  {
    // Ann, Ben and Cid share the lowest total, 6, and one of them must go:
    // Ann, the first of them in "totalq.dat".
    Fixture tie{"SixteenTieAtCut", {}, {}};
    std::vector<Row> top;
    for (std::int64_t i = 1; i <= 13; ++i) tie.users.push_back({Short("U", i), 100 + i, 100 + i, 100 + i, ""});
    tie.users.push_back({"Ann", 3, 1, 2, ""});
    tie.users.push_back({"Ben", 2, 3, 1, ""});
    tie.users.push_back({"Cid", 1, 2, 3, ""});
    for (std::int32_t i = 13; i >= 1; --i) top.push_back({Short("U", i), {100 + i, 100 + i, 100 + i, 3 * (i + 3)}});
    top.push_back({"Cid", {1, 2, 3, 6}});
    top.push_back({"Ben", {2, 3, 1, 6}});
    tie.expects.push_back(
        {"totalq.dat", 16, 13, {{"Ann", {3, 1, 2, 6}}, {"Ben", {2, 3, 1, 6}}, {"Cid", {1, 2, 3, 6}}}});
    tie.expects.push_back({"top15q.dat", 15, 0, top});
    fixtures.push_back(tie);
  }
  {
    // All totals equal: the last fifteen of "totalq.dat", last first.
    Fixture equal{"AllTotalsEqual", {}, {}};
    std::vector<Row> top;
    for (std::int64_t i = 0; i < kEqualUsers; ++i)
      equal.users.push_back({Short("P", i), 100 - i, 100 - CallPlace(i), 100 - PostPlace(i), ""});
    for (std::int64_t i = kEqualUsers - 1; i >= 2; --i)
      top.push_back({Short("P", i),
                     {static_cast<std::int32_t>(100 - i), static_cast<std::int32_t>(100 - CallPlace(i)),
                      static_cast<std::int32_t>(100 - PostPlace(i)), 27}});
    equal.expects.push_back({"totalq.dat", 17, 0, {{"P00", {100, 92, 84, 27}}}});
    equal.expects.push_back({"top15q.dat", 15, 0, top});
    fixtures.push_back(equal);
  }
  return fixtures;
}

INSTANTIATE_TEST_SUITE_P(Totals, Fixtures, ::testing::ValuesIn(TotalsFixtures()), FixtureName);

}  // namespace
}  // namespace zelto_test
