/*
 * Splits program output at CR LF pairs and drops control sequences from it, working on copies.
 */
#include "support/text.hpp"

namespace zelto::testing {
std::vector<std::string> SplitLines(const std::string& text, bool* clean) {
  std::vector<std::string> lines;
  bool ok = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cr = text.find("\r\n", start);
    if (cr == std::string::npos) {
      ok = false;
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 2;
  }
  // A CR or LF still inside a line had no partner: "a\nb\r\n" gives one line, and clean becomes
  // false.
  for (const std::string& line : lines)
    if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) ok = false;
  if (clean != nullptr) *clean = ok;
  return lines;
}

std::string StripEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      // i is on the final byte and the loop's ++i passes it: in ESC[1mX the scan stops at m and X
      // is copied next.
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace zelto::testing
