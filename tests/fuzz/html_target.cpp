// Fuzz target: zelto-html's converter, in process. The bytes are an ANSI
// file; every file makes a page, whatever it holds. Read in two pieces cut
// where its first byte says, it shows what it shows whole; the screen stays
// within its rows; the page is UTF-8 with one line of 80 cells per row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "html/ansi_file.hpp"
#include "html/page.hpp"
#include "html/screen.hpp"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "zelto html fuzz: %s\n", what);
  std::abort();
}

// The cells of one line of the page's <pre>: characters outside its tags
// and references.
std::size_t Cells(std::string_view line) {
  std::size_t cells = 0;
  bool tag = false;
  bool reference = false;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (tag) {
      tag = c != '>';
    } else if (reference) {
      reference = c != ';';
    } else if (c == '<') {
      tag = true;
    } else if (c == '&') {
      reference = true;
      ++cells;
    } else if ((byte & 0xC0) != 0x80) {
      ++cells;
    }
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelto::html::Screen whole;
  whole.Feed(zelto::html::ReadAnsiFile(bytes).text);
  whole.End();

  zelto::html::Screen screen;
  zelto::html::AnsiReader reader(screen);
  const std::size_t cut = size == 0 ? 0 : (data[0] * size) / 256;
  reader.Take(bytes.substr(0, cut));
  reader.Take(bytes.substr(cut));
  reader.End();
  if (screen.Rows() != whole.Rows()) Broken("read in pieces, the screen has other rows");
  if (screen.Rows() > zelto::html::kMostRows) Broken("more rows than a page holds");
  for (int row = 0; row < screen.Rows(); ++row)
    for (int column = 0; column < zelto::html::kColumns; ++column) {
      const zelto::html::Cell& cell = screen.At(row, column);
      if (!(cell == whole.At(row, column))) Broken("read in pieces, a cell differs");
      if (cell.foreground > 15 || cell.background > 15) Broken("a colour beyond the 16");
    }

  std::string page;
  zelto::html::WritePage(screen, zelto::html::PageTitle(reader.Title(), "fuzz.ans"), page);
  const std::size_t start = page.find("<pre>");
  const std::size_t end = page.find("</pre>");
  if (start == std::string::npos || end == std::string::npos || end < start) Broken("no <pre> in the page");
  std::string_view body(page.data() + start + 5, end - start - 5);
  int rows = 0;
  while (screen.Rows() > 0) {
    const std::size_t line = body.find('\n');
    if (Cells(body.substr(0, line)) != 80) Broken("a row of the page is not 80 cells");
    ++rows;
    if (line == std::string_view::npos) break;
    body.remove_prefix(line + 1);
  }
  if (rows != screen.Rows()) Broken("the page has other rows than the screen");
  return 0;
}
