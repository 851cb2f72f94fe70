// The slow reference for the bulletins: each line put together from its
// literal pieces, the box glyphs as their code page 437 bytes, the numbers
// by the standard library's own formatting. Only the two footer cell texts
// are the program's, since they are its own choice.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "oracle.hpp"

namespace zelto_test::oracle {
namespace {

// These strings are built at run time, in order, before main, so a static initializer in another
// source file must not call the bulletin functions: it could find them still empty.
const std::string kEsc = "\x1b";
const std::string kCrLf = "\r\n";
// Both footer texts have to fill their cells exactly: " ZELTO v1.0" is 11 characters and this text
// 28, which makes the 39 columns of kBottom's left part; kFooterRight fills the other 37.
const std::string kFooterCredit = " - nightly BBS rankings     ";
const std::string kFooterRight = " Ranked by uploads, calls and posts  ";

// ╔══════╤════════════════════════════════╤══════════╤═══════╤═══════╤══════════╗
const std::string kTop = "\xC9" + std::string(6, '\xCD') + "\xD1" + std::string(32, '\xCD') + "\xD1" +
                         std::string(10, '\xCD') + "\xD1" + std::string(7, '\xCD') + "\xD1" + std::string(7, '\xCD') +
                         "\xD1" + std::string(10, '\xCD') + "\xBB";
// ╟──────┼────────────────────────────────┼──────────┼───────┼───────┼──────────╢
const std::string kRule = "\xC7" + std::string(6, '\xC4') + "\xC5" + std::string(32, '\xC4') + "\xC5" +
                          std::string(10, '\xC4') + "\xC5" + std::string(7, '\xC4') + "\xC5" + std::string(7, '\xC4') +
                          "\xC5" + std::string(10, '\xC4') + "\xB6";
// ╟──────┴────────────────────────────────┼──────────┴───────┴───────┴──────────╢
const std::string kClosing = "\xC7" + std::string(6, '\xC4') + "\xC1" + std::string(32, '\xC4') + "\xC5" +
                             std::string(10, '\xC4') + "\xC1" + std::string(7, '\xC4') + "\xC1" +
                             std::string(7, '\xC4') + "\xC1" + std::string(10, '\xC4') + "\xB6";
// ╚═══════════════════════════════════════╧═════════════════════════════════════╝
const std::string kBottom = "\xC8" + std::string(39, '\xCD') + "\xCF" + std::string(37, '\xCD') + "\xBC";
// ║ Rank │           Username             │  Uploads │ Calls │ Posts │ Q Points ║
const std::string kHeading =
    "\xBA Rank \xB3           Username             \xB3  Uploads \xB3 Calls \xB3 Posts \xB3 Q Points \xBA";
// 36 columns wide, so 21 spaces in front centre it over the 79-column table. The ANSI bulletin
// spells the same title out again between its color codes.
const std::string kTitle = "\xFE\xFE\xFE Top 15 All-Around Best Users \xFE\xFE\xFE";

struct Entry {
  std::string name;  // fitted: 29 characters as shown
  // Load fills an Entry by position, so this order has to match the record's.
  std::int32_t uploads, calls, posts, total;
};

// Least significant byte first: 10 27 00 00 gives 0x2710, or 10000. The shifts are done unsigned,
// and the final cast brings negative values back.
std::int32_t Get32(const unsigned char* at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | at[i];
  return static_cast<std::int32_t>(value);
}

// The first fifteen records; a name cut to 29 characters or filled with
// spaces to 29, a control character shown as a space.
std::vector<Entry> Load(const Bytes& topFifteen) {
  if (topFifteen.size() < 15 * kTotalRecordSize) throw std::invalid_argument("fewer than fifteen top records");
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < 15; ++i) {
    const unsigned char* record = topFifteen.data() + i * kTotalRecordSize;
    // The length byte can be larger than the cell; a length of 0 gives a name of 29 spaces.
    const std::size_t length = record[0] < 29 ? record[0] : 29;
    std::string name(reinterpret_cast<const char*>(record + 1), length);
    name.resize(29, ' ');
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would turn into spaces.
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    entries.push_back({name, Get32(record + 37), Get32(record + 41), Get32(record + 45), Get32(record + 49)});
  }
  return entries;
}

// Pads on the left and never cuts: 42 in width 5 gets three spaces, while 123456 keeps its six
// digits and pushes the rest of the row one column right. A minus sign counts toward the width.
std::string Number(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Bytes PlainBulletin(const Bytes& topFifteen) {
  std::string out = kCrLf;
  out += std::string(21, ' ') + kTitle + kCrLf;
  out += kTop + kCrLf + kHeading + kCrLf + kRule + kCrLf;
  std::int64_t rank = 1;
  for (const Entry& entry : Load(topFifteen)) {
    // With the numbers inside their widths, the cells come to 6, 32, 10, 7, 7 and 10 columns, the
    // same as the runs in kTop and kRule.
    out += "\xBA  " + Number(rank++, 2) + "  \xB3  " + entry.name + " \xB3 " + Number(entry.uploads, 7) + "k \xB3 " +
           Number(entry.calls, 5) + " \xB3 " + Number(entry.posts, 5) + " \xB3 " + Number(entry.total, 6) + "   \xBA" +
           kCrLf;
  }
  out += kClosing + kCrLf;
  out += "\xBA ZELTO v1.0" + kFooterCredit + "\xB3" + kFooterRight + "\xBA" + kCrLf;
  out += kBottom + kCrLf;
  return ToBytes(out);
}

// Shows the same characters as the plain bulletin, but clears the screen instead of starting with
// an empty line.
Bytes AnsiBulletin(const Bytes& topFifteen) {
  const std::string& e = kEsc;
  std::string out = e + "[2J" + std::string(21, ' ');
  out += e + "[m" + e + "[31m\xFE" + e + "[1;31m\xFE" + e + "[33m\xFE " + e + "[37mTop 15 All-Around Best Users " + e +
         "[33m\xFE" + e + "[31m\xFE" + e + "[m" + e + "[31m\xFE" + kCrLf;
  out += e + "[1;37m" + kTop + kCrLf;
  out += "\xBA " + e + "[m" + e + "[33mRank " + e + "[1;37m\xB3           " + e + "[m" + e + "[32mUsername";
  out += "             " + e + "[1;37m\xB3  " + e + "[m" + e + "[36mUploads " + e + "[1;37m\xB3 " + e + "[m" + e +
         "[35mCalls " + e + "[1;37m\xB3 " + e + "[m" + e + "[34mPosts " + e + "[1;37m\xB3";
  out += " " + e + "[m" + e + "[31mQ Points " + e + "[1;37m\xBA" + kCrLf;
  out += kRule + kCrLf;
  std::int64_t rank = 1;
  for (const Entry& entry : Load(topFifteen)) {
    // Bold is still on from the heading, and a code such as [33m changes only the color, so the
    // cells come out bright. The k alone is dimmed by [m, after which 1;37 has to switch bold on
    // again for the rest of the row.
    out += "\xBA  " + e + "[33m" + Number(rank++, 2) + "  " + e + "[37m\xB3  " + e + "[32m" + entry.name + " " + e +
           "[37m\xB3 " + e + "[36m" + Number(entry.uploads, 7) + e + "[m" + e + "[37mk " + e + "[1;37m\xB3 " + e +
           "[35m" + Number(entry.calls, 5) + " " + e + "[37m\xB3 " + e + "[34m" + Number(entry.posts, 5) + " " + e +
           "[37m\xB3 " + e + "[31m" + Number(entry.total, 6) + "   " + e + "[37m\xBA" + kCrLf;
  }
  out += kClosing + kCrLf;
  out += "\xBA " + e + "[36mZELTO " + e + "[34mv1.0" + kFooterCredit + e + "[37m\xB3";
  out += kFooterRight + e + "[0m" + e + "[1;37m\xBA" + kCrLf;
  // The last reset keeps bold white from running on into whatever the terminal shows next.
  out += kBottom + e + "[m" + kCrLf;
  return ToBytes(out);
}

}  // namespace zelto_test::oracle
