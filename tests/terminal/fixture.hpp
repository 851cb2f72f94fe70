// Working directories for the terminal tests: a fresh directory per test,
// user files made by zelto-mkusers, "zelto.cfg" with CR LF line ends, and a
// pre-filled screen standing in for what the sysop's terminal showed before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screen.hpp"

namespace zelto::terminal {

class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& path() const { return path_; }
  std::string At(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // Runs zelto-mkusers with `arguments` and "-o name"; without arguments
  // it reads `table`.
  void Users(const std::string& name, const std::vector<std::string>& arguments, const std::string& table = "") const;
  // "zelto.cfg" of three lines.
  void Config(const std::string& users, const std::string& ansi, const std::string& plain) const;

  // The line zelto writes on standard error after a failure report here:
  // "zelto: " and `words`, {folder} standing for this directory.
  std::string Explanation(const std::string& words) const;

  // zelto in this directory, its standard output the terminal or, when
  // `outputFile` is not empty, that file of this directory.
  Launch Zelto(const std::string& outputFile = "", bool inputFromTerminal = true) const;

 private:
  // The shared scratch folder, kept out of this header: its namespace would
  // make "testing::" in the terminal tests mean it instead of GoogleTest's.
  class Folder;
  std::unique_ptr<Folder> folder_;
  std::string path_;
};

// What the terminal showed before zelto started: a shell line, the cursor
// at column 1 of row 2.
inline constexpr char kPromptLine[] = "sysop@bbs:~/nightly$ zelto";
void ShowPrompt(Screen& screen);

// The colour a PC text attribute gives on the terminal, as a palette index.
int PaletteIndexOf(int attribute);

}  // namespace zelto::terminal
