// The conversion of zelto-html alone, in one process: an ANSI file read
// onto the screen and written as the page, as many times as asked, the
// best time of them on standard output in nanoseconds, then the page's
// size in bytes.
//
//   html_convert FILE [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "html/ansi_file.hpp"
#include "html/page.hpp"
#include "html/screen.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: html_convert FILE [ROUNDS]\n");
    return 2;
  }
  std::string bytes;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "html_convert: cannot open %s\n", argv[1]);
    return 1;
  }
  char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) bytes.append(piece, got);
  const bool failed = std::ferror(in) != 0;
  if (std::fclose(in) != 0 || failed) {
    std::fprintf(stderr, "html_convert: cannot read %s\n", argv[1]);
    return 1;
  }
  const long rounds = argc > 2 ? std::atol(argv[2]) : 1000;
  long long best = -1;
  std::size_t size = 0;
  for (long round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    zelto::html::Screen screen;
    zelto::html::AnsiReader reader(screen);
    reader.Take(bytes);
    reader.End();
    std::string page;
    zelto::html::WritePage(screen, zelto::html::PageTitle(reader.Title(), "bulletin.ans"), page);
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    if (best < 0 || took.count() < best) best = took.count();
    size = page.size();
  }
  std::printf("%lld %zu\n", best, size);
  return 0;
}
