#include "platform/whole_writes.hpp"

#include "platform/errors.hpp"

namespace zelto::platform {

int WriteAll(system::Handle file, const void* bytes, std::size_t length) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    std::size_t put = 0;
    if (int error = system::call::write(file, at, length, put)) return error;
    if (put == 0) return kCauseShortWrite;
    at += put;
    length -= put;
  }
  return 0;
}

}  // namespace zelto::platform
