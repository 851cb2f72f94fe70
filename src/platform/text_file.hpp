// A text file read byte by byte: the configuration file.
#pragma once

#include <array>
#include <cstddef>

#include "platform/errors.hpp"
#include "platform/system.hpp"

namespace zelto::platform {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  Outcome Open(const char* path);
  // Keeps the open file from being replaced or deleted for the rest of the run.
  void LeaveAlone() const;
  // The next byte, 0 to 255, or -1 at the end of the file.
  Outcome Next(int& byte);
  Outcome Close();

 private:
  system::Handle file_{};
  bool open_ = false;
  system::Facts facts_{};
  const char* path_ = nullptr;  // the caller's, as Open was given it
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::array<unsigned char, 4096> buffer_{};
};

}  // namespace zelto::platform
