#include "common/configuration.hpp"

#include "common/failure.hpp"
#include "common/locations.hpp"
#include "platform/text_file.hpp"

namespace zelto {
namespace {

constexpr int kConfigFile = FileOf(Stage::kConfiguration, Subject::kConfiguration);

}  // namespace

platform::PerRun<std::array<ConfiguredLine, 3>> gConfiguredLines;
platform::PerRun<std::size_t> gLinesThere;
platform::PerRun<PathBinding> gUserFilePath;
platform::PerRun<PathBinding> gAnsiBulletinPath;
platform::PerRun<PathBinding> gPlainBulletinPath;

namespace {

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kEndOfText = 0x1A;  // ^Z: nothing after it is read
constexpr int kEnd = -1;

platform::PerRun<platform::TextFile> gConfigFile;

// The configuration file with one byte of look-ahead.
class ConfigReader {
 public:
  explicit ConfigReader(platform::TextFile& file) : file_(file) {}

  int Peek() {
    if (!peeked_) {
      Check(file_.Next(next_), Stage::kConfiguration, kConfigFile);
      peeked_ = true;
    }
    return next_;
  }
  void Take() { peeked_ = false; }

 private:
  platform::TextFile& file_;
  int next_ = kEnd;
  bool peeked_ = false;
};

// Whether the line is there at all: a byte of it, or its CR.
bool ReadLine(ConfigReader& reader, ConfiguredLine& line) {
  line.length = 0;
  const int first = reader.Peek();
  const bool there = first != kEndOfText && first != kEnd;
  for (int c = reader.Peek(); c != kCr && c != kEndOfText && c != kEnd && line.length < kLineCapacity;
       c = reader.Peek()) {
    line.text[line.length++] = static_cast<char>(c);
    reader.Take();
  }
  // The rest of a longer line is dropped, up to and including its CR and
  // the LF that may follow it.
  for (int c = reader.Peek(); c != kEndOfText && c != kEnd; c = reader.Peek()) {
    reader.Take();
    if (c == kCr) {
      if (reader.Peek() == kLf) reader.Take();
      break;
    }
  }
  return there;
}

}  // namespace

void ConfigurationStage() {
  Check(gConfigFile->Open("zelto.cfg"), Stage::kConfiguration, kConfigFile);
  gConfigFile->LeaveAlone();
  ConfigReader reader(*gConfigFile);
  *gLinesThere = 0;
  for (ConfiguredLine& line : gConfiguredLines)
    if (ReadLine(reader, line)) ++*gLinesThere;
  Check(gConfigFile->Close(), Stage::kConfiguration, kConfigFile);
}

// Stops at 79 characters at the latest, which leaves index 79 for the closing NUL.
PathBinding BindPath(const ConfiguredLine& line) {
  PathBinding binding;
  std::size_t length = 0;
  while (length < line.length && length < kPathCapacity && line.text[length] != '\0') {
    binding.path[length] = line.text[length];
    ++length;
  }
  binding.path[length] = '\0';
  return binding;
}

}  // namespace zelto
