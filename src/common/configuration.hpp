// The configuration stage: the three lines of "zelto.cfg" in the current
// directory, and the paths bound to them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/run_state.hpp"

namespace zelto {

inline constexpr std::size_t kLineCapacity = 255;
inline constexpr std::size_t kPathCapacity = 79;

struct ConfiguredLine {
  std::uint8_t length = 0;
  std::array<char, kLineCapacity> text{};

  std::string_view view() const { return {text.data(), length}; }
};

// A path as the file system gets it: the line cut at its first NUL and kept
// to 79 characters. Empty means a standard stream.
struct PathBinding {
  std::array<char, kPathCapacity + 1> path{};

  bool standardStream() const { return path[0] == '\0'; }
  const char* c_str() const { return path.data(); }
};

// Line 1 names the user file, line 2 the ANSI bulletin, line 3 the plain one.
extern platform::PerRun<std::array<ConfiguredLine, 3>> gConfiguredLines;
// How many of the three lines zelto.cfg holds: a line is there when a byte
// of it, or its CR, is.
extern platform::PerRun<std::size_t> gLinesThere;
extern platform::PerRun<PathBinding> gUserFilePath;
extern platform::PerRun<PathBinding> gAnsiBulletinPath;
extern platform::PerRun<PathBinding> gPlainBulletinPath;

// Reads the three lines: a line ends at CR, and an LF right after that CR
// belongs to the line end; ^Z ends the text; a line keeps at most 255
// characters. Missing lines are empty.
void ConfigurationStage();

PathBinding BindPath(const ConfiguredLine& line);

}  // namespace zelto
