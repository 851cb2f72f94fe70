// The best records of one category as its ranking reads them: at most a
// given number, ranked by value, highest first, and of equal values the
// later record first. A record is kept as one 64-bit sort key, its value
// above the order it was taken in above the place its name is stored at, so
// that choosing and sorting move single words and compare them as numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zelto {

class BestRecords {
 public:
  static constexpr int kPlaceBits = 10;
  static constexpr std::size_t kMostRecords = std::size_t{1} << kPlaceBits;
  static constexpr int kOrderBits = 64 - 32 - kPlaceBits;
  static constexpr std::uint32_t kOrderLimit = std::uint32_t{1} << kOrderBits;

  // A new ranking with room for `room` records, at most kMostRecords. The
  // orders taken count up to `orderLimit` (a test's smaller one), then start
  // again from the records kept, in their order.
  void Start(std::size_t room, std::uint32_t orderLimit = kOrderLimit) {
    room_ = room;
    orderLimit_ = orderLimit;
    kept_ = 0;
    nextOrder_ = 0;
    heap_ = false;
  }

  // Offers the next record, of value 0 or more. True when it is kept:
  // `place` (below the room) is then where its name goes, over the name of
  // the record it put out. While there is room every record is kept; after
  // that one is kept when it is at least as good as the lowest kept, since
  // a later record beats an earlier one of the same value.
  bool Take(std::int32_t value, std::size_t& place) {
    if (kept_ < room_) {
      place = kept_;
      keys_[kept_] = Key(value, NextOrder(), place);
      ++kept_;
      return true;
    }
    if (room_ == 0) return false;
    // Full: from now on a heap whose top is the record that drops out next.
    if (!heap_) std::make_heap(keys_.begin(), keys_.begin() + Kept(), std::greater<>{});
    heap_ = true;
    if (static_cast<std::uint32_t>(value) < ValueOf(keys_[0])) return false;
    const std::uint32_t order = NextOrder();
    place = PlaceOf(keys_[0]);
    std::pop_heap(keys_.begin(), keys_.begin() + Kept(), std::greater<>{});
    keys_[kept_ - 1] = Key(value, order, place);
    std::push_heap(keys_.begin(), keys_.begin() + Kept(), std::greater<>{});
    return true;
  }

  // Puts the kept records in their ranking order, best first.
  void Sort() { std::sort(keys_.begin(), keys_.begin() + Kept(), std::greater<>{}); }

  std::size_t Count() const { return kept_; }
  // After Sort: the value and the name's place of the i-th best.
  std::int32_t Value(std::size_t i) const { return static_cast<std::int32_t>(ValueOf(keys_[i])); }
  std::size_t Place(std::size_t i) const { return PlaceOf(keys_[i]); }

 private:
  static constexpr std::uint64_t kPlaceMask = kMostRecords - 1;
  static constexpr std::uint64_t kOrderMask = ((std::uint64_t{1} << kOrderBits) - 1) << kPlaceBits;

  static std::uint64_t Key(std::int32_t value, std::uint32_t order, std::size_t place) {
    return std::uint64_t{static_cast<std::uint32_t>(value)} << 32 | std::uint64_t{order} << kPlaceBits | place;
  }
  static std::uint32_t ValueOf(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }
  static std::size_t PlaceOf(std::uint64_t key) { return static_cast<std::size_t>(key & kPlaceMask); }
  std::ptrdiff_t Kept() const { return static_cast<std::ptrdiff_t>(kept_); }

  // The order of the next record taken. Past the limit the kept records are
  // numbered again from 0 in their order: only their order among themselves
  // ever counts. Sorted, they are a heap as they were.
  std::uint32_t NextOrder() {
    if (nextOrder_ >= orderLimit_) {
      std::sort(keys_.begin(), keys_.begin() + Kept());
      for (std::size_t i = 0; i < kept_; ++i) keys_[i] = (keys_[i] & ~kOrderMask) | std::uint64_t{i} << kPlaceBits;
      nextOrder_ = static_cast<std::uint32_t>(kept_);
    }
    return nextOrder_++;
  }

  // Set by Start: the tables of a ranking are made without a value.
  std::size_t room_;
  std::uint32_t orderLimit_;
  std::size_t kept_;
  std::uint32_t nextOrder_;
  bool heap_;
  std::array<std::uint64_t, kMostRecords> keys_;
};

}  // namespace zelto
