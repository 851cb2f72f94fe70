// A line of zelto.cfg as the configuration stage leaves it, made from text
// for the tests that give the words and notes their lines directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/configuration.hpp"

namespace zelto::testing {

inline ConfiguredLine Line(std::string_view text) {
  ConfiguredLine line;
  line.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size() && i < line.text.size(); ++i) line.text[i] = text[i];
  return line;
}

}  // namespace zelto::testing
