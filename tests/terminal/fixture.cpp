/*
 * Gives each terminal test a directory of its own and prepares what zelto needs to run there. The
 * scratch folder's path is kept as a string, which prefixes file names and is passed to the shared
 * fixture helpers. Zelto() only fills in a Launch; nothing starts until a Session is built from
 * it.
 */
#include "fixture.hpp"

#include <stdexcept>

#include "support/fixtures.hpp"
#include "support/scratch.hpp"

namespace zelto::terminal {

class Workspace::Folder : public zelto::testing::Scratch {
 public:
  Folder() : Scratch("terminal") {}
};

// The header must keep folder_ declared before path_: members are built in that order, and path_
// is read through folder_.
Workspace::Workspace() : folder_(std::make_unique<Folder>()), path_(folder_->path().string()) {}

// Defined here because unique_ptr can only delete Folder where the class is complete.
Workspace::~Workspace() = default;

void Workspace::Write(const std::string& name, const std::string& bytes) const {
  zelto::testing::WriteFile(At(name), bytes);
}

std::string Workspace::Read(const std::string& name) const { return zelto::testing::ReadFile(At(name)); }

void Workspace::Users(const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& table) const {
  if (arguments.empty()) {
    Write(name, zelto::testing::UserFile(table));
    return;
  }
  std::vector<std::string> withOutput = arguments;
  withOutput.insert(withOutput.end(), {"-o", name});
  zelto::testing::MakeUsers(path_, withOutput);
}

void Workspace::Config(const std::string& users, const std::string& ansi, const std::string& plain) const {
  zelto::testing::WriteConfig(path_, users, ansi, plain);
}

std::string Workspace::Explanation(const std::string& words) const { return zelto::testing::Explanation(words, path_); }

Launch Workspace::Zelto(const std::string& outputFile, bool inputFromTerminal) const {
  Launch launch;
  launch.argv = {ZELTO_BIN};
  launch.directory = path_;
  launch.inputFromTerminal = inputFromTerminal;
  // Made into a path under path_ because the session opens the output before it changes directory.
  if (!outputFile.empty()) launch.outputFile = At(outputFile);
  return launch;
}

void ShowPrompt(Screen& screen) {
  screen.Feed(kPromptLine);
  screen.Feed("\r\n");
}

// Swapping bits 0 and 2 gives the index: 11 is binary 1011 and becomes 1110, which is 14.
int PaletteIndexOf(int attribute) {
  // The PC's colour numbers run blue-green-red, the terminal's red-green-blue.
  switch (attribute) {
    case 7: return 7;    // light grey
    case 9: return 12;   // light blue
    case 10: return 10;  // light green
    case 11: return 14;  // light cyan
    case 12: return 9;   // light red
    case 13: return 13;  // light magenta
    case 14: return 11;  // yellow
    case 15: return 15;  // white
    default: throw std::invalid_argument("attribute not used on the console");
  }
}

}  // namespace zelto::terminal
