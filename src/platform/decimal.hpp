// Decimal digits for the few numbers the platform layer writes itself: a
// cursor position, a process number in a file name. Safe in a signal handler.
#pragma once

namespace zelto::platform {

// Writes `value` at `out` and returns the end.
inline char* PutDecimal(char* out, unsigned long value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

}  // namespace zelto::platform
