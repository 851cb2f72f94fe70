/*
 * Centres text for a 79-column line and writes the three banner lines, each under its own colour
 * attribute, with an empty line after them.
 */
#include "run/banner.hpp"

#include "platform/console.hpp"

namespace zelto {

namespace console = platform::console;

static_assert(kTitleLine.size() == 37);
static_assert(kCreditLine.size() <= 79 && kContactLine.size() <= 79,
              "a longer banner line would push the progress text off its row");

void CentredLine(std::string_view text) {
  constexpr std::string_view kSpaces =
      "                                                                               ";
  // The title's 37 characters get (79 - 37) / 2 = 21 spaces; the test keeps the unsigned
  // difference from wrapping.
  std::size_t spaces = text.size() < 79 ? (79 - text.size()) / 2 : 0;
  console::Write(kSpaces.substr(0, spaces));
  console::Write(text);
  console::LineEnd();
}

void Banner() {
  console::SetAttribute(11);
  CentredLine(kTitleLine);
  console::SetAttribute(9);
  CentredLine(kCreditLine);
  console::SetAttribute(10);
  CentredLine(kContactLine);
  console::LineEnd();
}

}  // namespace zelto
