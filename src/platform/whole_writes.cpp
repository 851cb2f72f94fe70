#include "platform/whole_writes.hpp"

namespace zelto::platform {

WholeWrite WriteAll(system::Handle file, const void* bytes, std::size_t length) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    std::size_t put = 0;
    if (int error = system::call::write(file, at, length, put)) return {error, false};
    if (put == 0) return {0, true};
    at += put;
    length -= put;
  }
  return {};
}

}  // namespace zelto::platform
