// Fuzz target: the configuration reader and the path bindings, in process.
// The bytes are zelto.cfg; reading a regular file cannot fail, so a failure
// stop is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/configuration.hpp"
#include "run_here.hpp"
#include "scratch.hpp"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "zelto config fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = zelto::fuzz::Scratch("config");
  zelto::fuzz::PutFile(folder + "/zelto.cfg", data, size);
  if (zelto::fuzz::RunHere(folder, zelto::ConfigurationStage).status != 0) Broken("the configuration stage stopped");

  // The lines come from the text in order: each is a piece of the file, with
  // no CR and no ^Z in it, at most 255 characters, and nothing is read past
  // the first ^Z.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t end = text.find('\x1a');
  const std::string_view readable = text.substr(0, end);
  std::size_t from = 0;
  for (const zelto::ConfiguredLine& line : zelto::gConfiguredLines) {
    const std::string_view shown = line.view();
    if (shown.size() > zelto::kLineCapacity) Broken("line longer than its capacity");
    if (shown.find('\r') != std::string_view::npos || shown.find('\x1a') != std::string_view::npos)
      Broken("line holds a line end or ^Z");
    if (from > readable.size()) {
      if (!shown.empty()) Broken("a line after the end of the text");
      continue;
    }
    if (readable.substr(from, shown.size()) != shown) Broken("line is not the text at its place");
    const std::size_t cr = readable.find('\r', from);
    if (cr == std::string_view::npos) {
      if (readable.size() - from > zelto::kLineCapacity ? shown.size() != zelto::kLineCapacity
                                                        : shown.size() != readable.size() - from)
        Broken("last line cut wrong");
      from = readable.size() + 1;
      continue;
    }
    const std::size_t full = cr - from;
    if (shown.size() != (full < zelto::kLineCapacity ? full : zelto::kLineCapacity)) Broken("line cut wrong");
    from = cr + 1;
    if (from < readable.size() && readable[from] == '\n') ++from;
  }

  // A binding is its line up to the first NUL, at most 79 characters.
  for (const zelto::ConfiguredLine& line : zelto::gConfiguredLines) {
    const zelto::PathBinding binding = zelto::BindPath(line);
    const std::string_view path(binding.c_str());
    const std::string_view shown = line.view();
    const std::size_t nul = shown.find('\0');
    std::string_view expected = shown.substr(0, nul);
    if (expected.size() > zelto::kPathCapacity) expected = expected.substr(0, zelto::kPathCapacity);
    if (path != expected) Broken("path binding is not the line's first 79 characters up to a NUL");
    if (binding.standardStream() != path.empty()) Broken("standard stream flag");
  }
  return 0;
}
