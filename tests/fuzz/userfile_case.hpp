// What an input of the user-file target stands for: a folder for one whole
// run, described in a few bytes so that the fuzzer's inputs stay small while
// the user files they make reach past the 1024 users the ranking takes.
//
//   byte 0    the configuration: bits 0-2 where the ANSI bulletin goes,
//             bits 3-5 where the plain one goes (Destination), bit 6 line
//             ends of CR alone instead of CR LF, bit 7 the user file in a
//             folder of its own, under a name in capitals
//   byte 1    how the run is to end: bits 0-2 the Ending, bits 3-7 its
//             detail (how much of the user file is cut, which file a
//             bulletin path names)
//   then      users, 13 bytes each: a repeat byte (bits 0-5 the copies
//             after the first, times 16 with bit 6; with bit 7 the copies
//             are told apart by their first two characters, else they are
//             the same user again), the name's length byte, three bytes the
//             name's 36 characters are made from, the uploads (4 bytes),
//             the calls and the posts (2 bytes each), little-endian
//
// The user file is the BBS's two records, all zero, and a record of 1567
// bytes for each user and copy, at most kMostUsers of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelto::fuzz::userfile {

inline constexpr std::size_t kHeader = 2;
inline constexpr std::size_t kEntry = 13;
inline constexpr std::size_t kRecord = 1567;
inline constexpr std::size_t kMostUsers = 1200;

// Offsets in an entry.
inline constexpr std::size_t kRepeatAt = 0;
inline constexpr std::size_t kLengthAt = 1;
inline constexpr std::size_t kNameAt = 2;
inline constexpr std::size_t kUploadsAt = 5;
inline constexpr std::size_t kCallsAt = 9;
inline constexpr std::size_t kPostsAt = 11;

// Where a bulletin goes.
enum Destination : unsigned {
  kOwnFile,         // "ansi.txt", "plain.txt"
  kStandardOutput,  // an empty line
  kSharedFile,      // "bulletin.txt": both bulletins there when both say so
  kSubfolder,       // "out/Top 15 ansi", a name with a space, in a folder
  kLongLine,        // a line of 100 characters; its first 79 are the path
  kCutAtNul,        // "ansi.txt", a NUL, and more
  kHighBytes,       // a name with bytes of code page 437 above 127
  kTrailingSpace,   // "ansi.txt ", the space part of the name
};

// How the run ends.
enum Ending : unsigned {
  kComplete,         // 0 to 2: a complete run, the most usual
  kCutUserFile = 3,  // the user file ends inside a record, or before two
  kNoUserFile,       // the user file, or its folder, does not exist
  kNoPlain,          // the plain bulletin cannot be made: no folder, or a folder by that name
  kNoAnsi,           // the same for the ANSI bulletin, after a complete plain one
  kProtectedPath,    // a bulletin path names the user file or zelto.cfg
};

struct Case {
  std::string config;    // the bytes of zelto.cfg
  std::string userPath;  // the user file as the folder holds it
  std::vector<unsigned char> userFile;
  bool userFileThere = true;
  bool userFileWhole = true;
  std::string plainPath;  // "" for standard output
  std::string ansiPath;
  unsigned plainDestination = kOwnFile;
  unsigned ansiDestination = kOwnFile;
  std::vector<std::string> folders;  // made before the run, in this order
  Ending ending = kComplete;
  unsigned detail = 0;
};

inline std::string Path(unsigned destination, const char* which) {
  std::string own = std::string(which) + ".txt";
  switch (destination & 7) {
    case kStandardOutput: return "";
    case kSharedFile: return "bulletin.txt";
    case kSubfolder: return std::string("out/Top 15 ") + which;
    case kLongLine: return std::string(which) + std::string(79 - std::string(which).size(), 'x');
    case kCutAtNul: return own;
    case kHighBytes: return std::string("\x8e\x99") + which + "\xe1.txt";
    case kTrailingSpace: return own + " ";
    default: return own;
  }
}

// The configuration line that names `path` for `destination`.
inline std::string Line(unsigned destination, const std::string& path) {
  switch (destination & 7) {
    case kLongLine: return path + std::string(21, 'y');
    case kCutAtNul: return path + std::string(1, '\0') + "after the NUL";
    default: return path;
  }
}

inline Case Decode(const std::uint8_t* data, std::size_t size) {
  Case c;
  const unsigned config = size > 0 ? data[0] : 0;
  const unsigned end = size > 1 ? data[1] : 0;
  c.ending = (end & 7) < kCutUserFile ? kComplete : static_cast<Ending>(end & 7);
  c.detail = end >> 3;

  // The users.
  c.userFile.assign(2 * kRecord, 0);
  c.userFile.reserve(kMostUsers * kRecord);
  std::size_t users = 0;
  for (std::size_t at = kHeader; at + kEntry <= size && users < kMostUsers; at += kEntry) {
    const std::uint8_t* entry = data + at;
    const unsigned repeat = entry[kRepeatAt];
    const std::size_t copies = 1 + (repeat & 0x3F) * ((repeat & 0x40) != 0 ? 16 : 1);
    for (std::size_t copy = 0; copy < copies && users < kMostUsers; ++copy, ++users) {
      unsigned char record[kRecord] = {};
      record[0] = entry[kLengthAt];
      for (std::size_t i = 0; i < 36; ++i) record[1 + i] = static_cast<unsigned char>(entry[kNameAt + i % 3] + i / 3);
      if ((repeat & 0x80) != 0) {
        record[1] = static_cast<unsigned char>('A' + copy % 26);
        record[2] = static_cast<unsigned char>('a' + copy / 26 % 26);
      }
      for (std::size_t i = 0; i < 4; ++i) record[409 + i] = entry[kUploadsAt + i];
      for (std::size_t i = 0; i < 2; ++i) record[427 + i] = entry[kCallsAt + i];
      for (std::size_t i = 0; i < 2; ++i) record[429 + i] = entry[kPostsAt + i];
      c.userFile.insert(c.userFile.end(), record, record + kRecord);
    }
  }

  // The paths.
  c.userPath = (config & 0x80) != 0 ? "board/USERS.DAT" : "users.dat";
  if ((config & 0x80) != 0) c.folders.push_back("board");
  const unsigned ansi = config & 7;
  const unsigned plain = (config >> 3) & 7;
  if (ansi == kSubfolder || plain == kSubfolder) c.folders.push_back("out");
  c.ansiDestination = ansi;
  c.plainDestination = plain;
  c.ansiPath = Path(ansi, "ansi");
  c.plainPath = Path(plain, "plain");
  std::string userLine = c.userPath;
  std::string ansiLine = Line(ansi, c.ansiPath);
  std::string plainLine = Line(plain, c.plainPath);

  switch (c.ending) {
    case kCutUserFile:
      c.userFileWhole = false;
      // Bit 4 of the detail: only the first multiple of 211 bytes, so that
      // the file holds fewer than the BBS's two records, or nothing; else
      // from 1 to 1566 bytes of the last record are cut off.
      if ((c.detail & 16) != 0)
        c.userFile.resize(std::min<std::size_t>(std::size_t{c.detail & 15} * 211, c.userFile.size() - 1));
      else c.userFile.resize(c.userFile.size() - 1 - (std::size_t{c.detail} * 53) % (kRecord - 1));
      break;
    case kNoUserFile:
      c.userFileThere = false;
      c.userPath = (c.detail & 1) != 0 ? "gone/users.dat" : "gone.dat";
      userLine = c.userPath;
      break;
    case kNoPlain:
    case kNoAnsi: {
      std::string& path = c.ending == kNoPlain ? c.plainPath : c.ansiPath;
      std::string& line = c.ending == kNoPlain ? plainLine : ansiLine;
      if ((c.detail & 1) != 0) {
        path = "a folder";
        c.folders.push_back(path);
      } else {
        path = "gone/bulletin.txt";
      }
      line = path;
      break;
    }
    case kProtectedPath: {
      std::string& path = (c.detail & 1) != 0 ? c.plainPath : c.ansiPath;
      std::string& line = (c.detail & 1) != 0 ? plainLine : ansiLine;
      path = (c.detail & 2) != 0 ? "zelto.cfg" : c.userPath;
      line = path;
      break;
    }
    default: break;
  }

  const std::string lineEnd = (config & 0x40) != 0 ? "\r" : "\r\n";
  c.config = userLine + lineEnd + ansiLine + lineEnd + plainLine + lineEnd + "a fourth line, never read" + lineEnd;
  return c;
}

}  // namespace zelto::fuzz::userfile
