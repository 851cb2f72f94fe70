// The decimal digits of every number the program writes: a position on the
// screen, a process number in a file name, a size in the failure's words, a
// field of a bulletin. 64 bits wide on every system, so that a 32-bit build
// describes a file over 4 GiB by its true size. Safe in a signal handler.
#pragma once

#include <cstdint>

namespace zelto::platform {

// The longest number: 18,446,744,073,709,551,615.
inline constexpr int kMostDigits = 20;

// Writes the digits of `value` at `out` and returns the end. `Char` is the
// character type of the text: a path on Windows is UTF-16.
template <typename Char>
Char* PutDecimal(Char* out, std::uint64_t value) {
  int count = 1;
  for (std::uint64_t rest = value; rest >= 10; rest /= 10) ++count;
  Char* const end = out + count;
  Char* at = end;
  do {
    *--at = static_cast<Char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  return end;
}

}  // namespace zelto::platform
