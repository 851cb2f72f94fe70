// The folder of a user-file case and what a run in it must leave: the end
// the literal reference gives for its user file, its bulletins, and every
// file of the folder as it must be after the run.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "oracle.hpp"
#include "scratch.hpp"
#include "userfile_case.hpp"

namespace zelto::fuzz::userfile {

// A bulletin path that a run may replace: one that names no standard
// stream, no folder, and neither of the files a run only ever reads.
inline bool Replaceable(const Case& c, const std::string& path) {
  return !path.empty() && path != c.userPath && path != "zelto.cfg" && path != "a folder" &&
         path.rfind("gone/", 0) != 0;
}

// Yesterday's bulletin, there before the run.
inline std::string Yesterday(const std::string& path) { return "yesterday's " + path + "\r\n"; }

// Empties `folder` and makes the case in it.
inline void Prepare(const std::string& folder, const Case& c) {
  Clear(folder);
  for (const std::string& name : c.folders)
    if (::mkdir((folder + "/" + name).c_str(), 0777) != 0) {
      std::perror(name.c_str());
      std::abort();
    }
  PutFile(folder + "/zelto.cfg", c.config);
  if (c.userFileThere) PutFile(folder + "/" + c.userPath, c.userFile.data(), c.userFile.size());
  for (const std::string* path : {&c.plainPath, &c.ansiPath})
    if (Replaceable(c, *path)) PutFile(folder + "/" + *path, Yesterday(*path));
}

struct Expected {
  int status = 0;
  std::string out;    // the bulletins sent there, then the report
  std::string err;    // after a complete run: the notes on the bulletins' paths
  FolderFiles files;  // what the folder holds after the run
};

// The bytes as a string, copied whole.
inline std::string Text(const std::vector<unsigned char>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string Report(int number, const char* location) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, location);
  return text;
}

// The note a complete run gives on a bulletin path that is likely to name
// another file than the sysop meant, or on an empty line that sends one
// bulletin to standard output while the other goes to a file.
inline std::string Note(int line, unsigned destination, const std::string& path, const char* bulletin,
                        const std::string& other) {
  if (path.empty())
    return other.empty() ? ""
                         : "zelto: note: line " + std::to_string(line) + " of zelto.cfg is empty; the " + bulletin +
                               " bulletin was written to standard output\n";
  const char* what = destination == kLongLine        ? "is longer than 79 characters"
                     : destination == kTrailingSpace ? "ends in a space"
                                                     : nullptr;
  if (what == nullptr) return "";
  return "zelto: note: line " + std::to_string(line) + " of zelto.cfg " + what + "; the " + bulletin +
         " bulletin was written as \"" + path + "\"\n";
}

inline Expected Expect(const Case& c, const char* const (&workFileNames)[8]) {
  namespace oracle = zelto_test::oracle;
  Expected e;
  e.files["zelto.cfg"] = c.config;
  for (const std::string& name : c.folders) e.files[name] = kFolderMark;
  if (c.userFileThere) e.files[c.userPath] = Text(c.userFile);
  for (const std::string* path : {&c.plainPath, &c.ansiPath})
    if (Replaceable(c, *path)) e.files[*path] = Yesterday(*path);

  if (!c.userFileThere) {
    e.status = (c.detail & 1) != 0 ? 3 : 2;
    e.out = Report(e.status, "0002:0101");
    return e;
  }
  if (!c.userFileWhole) {
    e.status = 100;
    e.out = Report(e.status, "0002:0103");
    return e;
  }
  const oracle::WorkFiles work = oracle::Run(c.userFile);
  bool plain = true;
  bool ansi = true;
  const char* location = nullptr;
  switch (c.ending) {
    case kNoPlain:
      plain = ansi = false;
      e.status = (c.detail & 1) != 0 ? 5 : 3;
      location = "000D:0102";
      break;
    case kNoAnsi:
      ansi = false;
      e.status = (c.detail & 1) != 0 ? 5 : 3;
      location = "000E:0102";
      break;
    case kProtectedPath:
      e.status = 5;
      ansi = false;
      plain = (c.detail & 1) == 0;
      location = plain ? "000E:0102" : "000D:0102";
      break;
    default: break;
  }
  // Standard output takes the plain bulletin first, then the ANSI one;
  // a file named by both holds the ANSI one.
  auto put = [&e](const std::string& path, const oracle::Bytes& bytes) {
    if (path.empty()) e.out += Text(bytes);
    else e.files[path] = Text(bytes);
  };
  if (plain) put(c.plainPath, oracle::PlainBulletin(work[7]));
  if (ansi) put(c.ansiPath, oracle::AnsiBulletin(work[7]));
  if (location == nullptr)
    e.err = Note(2, c.ansiDestination, c.ansiPath, "ANSI", c.plainPath) +
            Note(3, c.plainDestination, c.plainPath, "plain", c.ansiPath);
  if (location != nullptr) {
    e.out += Report(e.status, location);
    for (std::size_t i = 0; i < 8; ++i) e.files[workFileNames[i]] = Text(work[i]);
  }
  return e;
}

}  // namespace zelto::fuzz::userfile
