// The rankings' choice of the best records, held to the literal rule: of all
// records of value 0 or more, the best `room` by value, highest first, and of
// equal values the later one first. Orders that run out and start again
// (after four million records a ranking, or after a few here) choose the
// same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ranking/best_records.hpp"

namespace zelto_test {
namespace {

struct Chosen {
  std::int32_t value;
  std::size_t read;  // which record, counted from 0
  bool operator==(const Chosen&) const = default;
};

// The rule itself: every record compared with every other.
std::vector<Chosen> Literal(const std::vector<std::int32_t>& values, std::size_t room) {
  std::vector<Chosen> all;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] >= 0) all.push_back({values[i], i});
  std::sort(all.begin(), all.end(),
            [](const Chosen& a, const Chosen& b) { return a.value != b.value ? a.value > b.value : a.read > b.read; });
  if (all.size() > room) all.resize(room);
  return all;
}

std::vector<Chosen> Selected(const std::vector<std::int32_t>& values, std::size_t room, std::uint32_t orderLimit) {
  auto best = std::make_unique<zelto::BestRecords>();
  best->Start(room, orderLimit);
  std::vector<std::size_t> readAt(room);  // the record whose name a place holds
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::size_t place = room;
    if (values[i] >= 0 && best->Take(values[i], place)) {
      EXPECT_LT(place, room);
      readAt[place] = i;
    }
  }
  best->Sort();
  std::vector<Chosen> chosen;
  for (std::size_t i = 0; i < best->Count(); ++i) chosen.push_back({best->Value(i), readAt[best->Place(i)]});
  return chosen;
}

TEST(BestRecords, ChooseAsTheLiteralRule) {
  std::mt19937_64 random(27);
  const std::size_t rooms[] = {0, 1, 2, 15, 100, 1024};
  const std::size_t counts[] = {0, 1, 14, 99, 100, 101, 1023, 1024, 1025, 1026, 5000};
  const std::uint32_t limits[] = {zelto::BestRecords::kOrderLimit, 1030, 2000, 3};
  for (std::size_t room : rooms)
    for (std::size_t count : counts)
      for (int mix = 0; mix < 4; ++mix)
        for (std::uint32_t limit : limits) {
          if (limit < room + 1) continue;  // the kept records must leave orders to number on
          std::vector<std::int32_t> values(count);
          for (std::int32_t& v : values) {
            switch (mix) {
              case 0: v = static_cast<std::int32_t>(random() % 4) - 1; break;  // ties, and negatives
              case 1: v = static_cast<std::int32_t>(random()); break;          // anything
              case 2: v = static_cast<std::int32_t>(random() % 3 == 0 ? INT32_MAX : random() % 50); break;
              default: v = static_cast<std::int32_t>(&v - values.data()); break;  // each better than the last
            }
          }
          ASSERT_EQ(Selected(values, room, limit), Literal(values, room))
              << "room " << room << ", " << count << " records, mix " << mix << ", orders up to " << limit;
        }
}

}  // namespace
}  // namespace zelto_test
