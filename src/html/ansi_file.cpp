/*
 * Separates the shown text of an ANSI file from its end marks, for a file held whole or one
 * arriving in pieces. The reader feeds the screen as it goes but keeps back a tail that can hold
 * the largest set of marks; at the end that tail goes through the same parser as a whole file. End
 * comes once, after the last Take.
 */
#include "html/ansi_file.hpp"

#include <cstddef>

namespace zelto::html {
namespace {

constexpr std::size_t kSauceLength = 128;
constexpr std::size_t kTitleAt = 7;  // after "SAUCE00"
constexpr std::size_t kTitleLength = 35;
constexpr std::size_t kCommentCountAt = 104;
constexpr std::size_t kCommentLineLength = 64;
constexpr std::string_view kSauce = "SAUCE00";
constexpr std::string_view kComments = "COMNT";

}  // namespace

AnsiFile ReadAnsiFile(std::string_view bytes) {
  AnsiFile file{bytes, {}};
  if (bytes.size() >= kSauceLength && bytes.substr(bytes.size() - kSauceLength, kSauce.size()) == kSauce) {
    const std::string_view record = bytes.substr(bytes.size() - kSauceLength);
    std::string_view title = record.substr(kTitleAt, kTitleLength);
    while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.remove_suffix(1);
    file.title = title;
    std::size_t end = bytes.size() - kSauceLength;
    const auto lines = static_cast<unsigned char>(record[kCommentCountAt]);
    // A count of 2 gives 5 + 2 * 64 = 133 bytes before the record. Without the tag at that place
    // the count is ignored and the bytes stay text.
    const std::size_t block = kComments.size() + lines * kCommentLineLength;
    if (lines > 0 && end >= block && bytes.substr(end - block, kComments.size()) == kComments) end -= block;
    file.text = bytes.substr(0, end);
  }
  // The ^Z that ends the text, and any the editor padded with; a ^Z with
  // text after it is the PC's arrow glyph.
  while (!file.text.empty() && file.text.back() == '\x1A') file.text.remove_suffix(1);
  return file;
}

}  // namespace zelto::html

namespace zelto::html {
namespace {

void FeedEnds(Screen& screen, std::size_t count) {
  for (; count > 0; --count) screen.Feed("\x1A");
}

}  // namespace

void AnsiReader::Take(std::string_view piece) {
  waiting_ += piece;
  // Past 32,906 bytes each erase drops more than the 16,453 it moves down.
  if (waiting_.size() <= 2 * kTail) return;
  std::string_view ready(waiting_.data(), waiting_.size() - kTail);
  std::size_t ends = 0;
  while (ends < ready.size() && ready[ready.size() - 1 - ends] == '\x1A') ++ends;
  // A stretch of nothing but ^Z only adds to the count; once text follows, the held ones are shown
  // first, in their place.
  if (ends < ready.size()) {
    FeedEnds(screen_, heldEnds_);
    screen_.Feed(ready.substr(0, ready.size() - ends));
    heldEnds_ = 0;
  }
  heldEnds_ += ends;
  waiting_.erase(0, ready.size());
}

void AnsiReader::End() {
  const AnsiFile file = ReadAnsiFile(waiting_);
  if (!file.text.empty()) {
    FeedEnds(screen_, heldEnds_);
    screen_.Feed(file.text);
  }
  heldEnds_ = 0;
  // A view into waiting_, which must not change after this.
  title_ = file.title;
  screen_.End();
}

}  // namespace zelto::html
