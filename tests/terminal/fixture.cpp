#include "fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace zelto::terminal {

Workspace::Workspace() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelto-terminal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Workspace::~Workspace() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Workspace::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(At(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + At(name));
}

std::string Workspace::Read(const std::string& name) const {
  std::FILE* in = std::fopen(At(name).c_str(), "rb");
  if (in == nullptr) throw std::runtime_error("cannot read " + At(name));
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

void Workspace::Users(const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& table) const {
  std::string command = std::string("'") + ZELTO_MKUSERS + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " -o '" + At(name) + "'";
  if (!table.empty() || arguments.empty()) {
    Write(name + ".table", table);
    command += " < '" + At(name + ".table") + "'";
  }
  int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
}

void Workspace::Config(const std::string& users, const std::string& ansi, const std::string& plain) const {
  Write("zelto.cfg", users + "\r\n" + ansi + "\r\n" + plain + "\r\n");
}

Launch Workspace::Zelto(const std::string& outputFile, bool inputFromTerminal) const {
  Launch launch;
  launch.argv = {ZELTO_BIN};
  launch.directory = path_;
  launch.inputFromTerminal = inputFromTerminal;
  if (!outputFile.empty()) launch.outputFile = At(outputFile);
  return launch;
}

void ShowPrompt(Screen& screen) {
  screen.Feed(kPromptLine);
  screen.Feed("\r\n");
}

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
