// zelto-mkusers: makes BBS user files of 1567-byte records for zelto's
// tests, benchmarks and demo, from a small text table or at random.
//
//   zelto-mkusers [-o FILE] [TABLE]
//   zelto-mkusers --random N [--seed S] [--mix realistic|ties|extreme] [-o FILE]
//   zelto-mkusers --version
//
// In random mode "realistic" gives every user a handle of its own, as a BBS
// does; "ties" and "extreme" do not.
//
// A table line is one user: NAME, UPLOADS, CALLS and POSTS separated by tabs,
// then optional raw patches OFFSET=HEXBYTES (offset in decimal) applied to
// the record after it is made, e.g. "0=28" for a name length byte of 40 or
// "427=FFFF" for calls bytes FF FF. In a name, \xNN is the byte NN and \\ a
// backslash. Lines starting with '#' are comments. Directives:
//   @header NAME<TAB>UPLOADS<TAB>CALLS<TAB>POSTS   replaces the next of the
//                                                  two leading records
//   @tail N                                        N bytes of a partial record
//   @zero / @ones                                  a record of all 0x00 / 0xFF
// The two leading records, which the BBS keeps for itself, come first.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/records.hpp"

namespace {

using zelto::UserRecord;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "zelto-mkusers: %s\n", message.c_str());
  std::exit(2);
}

UserRecord MakeUser(const std::string& name, std::int64_t uploads, std::int64_t calls, std::int64_t posts) {
  UserRecord record{};
  std::size_t length = name.size() < 255 ? name.size() : 255;
  record.name.length = static_cast<std::uint8_t>(length);
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  std::memcpy(bytes + 1, name.data(), length);  // a long name runs into the BBS's own bytes
  record.uploads.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(uploads)));
  record.calls.set(static_cast<std::uint16_t>(calls));
  record.posts.set(static_cast<std::uint16_t>(posts));
  return record;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

std::int64_t Number(const std::string& text, int line) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0)
    Die((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + "not a number: " + text);
  return value;
}

struct Output {
  UserRecord header[2] = {MakeUser("~bbs record 0", 2147483647, 65535, 65535),
                          MakeUser("~bbs record 1", 2147483647, 65535, 65535)};
  int headersSet = 0;
  std::vector<UserRecord> users;
  std::size_t tail = 0;
};

bool NextLine(std::FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
  if (std::ferror(in)) Die(std::string("read failed: ") + std::strerror(errno));
  return c != EOF || !line.empty();
}

void ReadTable(std::FILE* in, Output& out) {
  int number = 0;
  std::string line;
  while (NextLine(in, line)) {
    ++number;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line == "@zero" || line == "@ones") {
      UserRecord record;
      std::memset(reinterpret_cast<unsigned char*>(&record), line == "@zero" ? 0x00 : 0xFF, sizeof record);
      out.users.push_back(record);
      continue;
    }
    if (line.rfind("@tail ", 0) == 0) {
      out.tail = static_cast<std::size_t>(Number(line.substr(6), number));
      if (out.tail >= sizeof(UserRecord)) Die("a partial record is shorter than 1567 bytes");
      continue;
    }
    bool header = line.rfind("@header ", 0) == 0;
    std::vector<std::string> fields = Split(header ? line.substr(8) : line, '\t');
    if (fields.size() < 4) Die("line " + std::to_string(number) + ": want NAME, UPLOADS, CALLS, POSTS");
    UserRecord record = MakeUser(Unescape(fields[0]), Number(fields[1], number), Number(fields[2], number),
                                 Number(fields[3], number));
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 4; i < fields.size(); ++i) {
      std::vector<std::string> patch = Split(fields[i], '=');
      if (patch.size() != 2 || patch[1].size() % 2 != 0) Die("line " + std::to_string(number) + ": bad patch");
      auto offset = static_cast<std::size_t>(Number(patch[0], number));
      for (std::size_t k = 0; k < patch[1].size(); k += 2) {
        if (offset >= sizeof record) Die("line " + std::to_string(number) + ": patch past the record");
        bytes[offset++] = static_cast<unsigned char>(std::strtoul(patch[1].substr(k, 2).c_str(), nullptr, 16));
      }
    }
    if (header) {
      if (out.headersSet == 2) Die("only two leading records");
      out.header[out.headersSet++] = record;
    } else {
      out.users.push_back(record);
    }
  }
}

// Handles as callers pick them, from two word lists.
const char* const kFirst[] = {"Night", "Dark", "Silver", "Iron", "Lone", "Cyber", "Neon", "Shadow", "Crimson",
                              "Frost", "Thunder", "Midnight", "Electric", "Rusty", "Phantom", "Turbo", "Cosmic",
                              "Digital", "Wild", "Quiet"};
const char* const kSecond[] = {"Owl", "Rider", "Wolf", "Falcon", "Hacker", "Wizard", "Knight", "Modem", "Byte",
                               "Raven", "Pilot", "Coder", "Drifter", "Ghost", "Tiger", "Sysop", "Rebel", "Surfer",
                               "Lynx", "Viper"};

void Random(std::size_t count, std::uint64_t seed, const std::string& mix, Output& out) {
  std::mt19937_64 random(seed);
  std::unordered_set<std::string> taken;  // a BBS gives every caller a handle of their own
  auto below = [&random](std::uint64_t n) { return static_cast<std::int64_t>(random() % n); };
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    std::int64_t uploads = 0;
    std::int64_t calls = 0;
    std::int64_t posts = 0;
    if (mix == "realistic") {
      std::string base;
      base.append(kFirst[below(20)]).append(" ").append(kSecond[below(20)]);
      name = base;
      if (below(3) == 0) name.append(" ").append(std::to_string(below(100)));
      for (std::size_t suffix = 2; !taken.insert(name).second; ++suffix) name = base + " " + std::to_string(suffix);
      if (below(4) != 0) {
        std::int64_t kilobytes = below(50000);
        std::int64_t tenths = below(40);
        uploads = kilobytes * tenths / 10;
      }
      calls = below(1500);
      posts = below(5) == 0 ? 0 : below(900);
    } else if (mix == "ties") {
      // Few names and few values: lookups hit duplicates, rankings tie.
      // One draw to a statement: the order of two draws within one
      // expression is the compiler's, and the file must not depend on it.
      // The trailing space is drawn first, as the files made so far have it.
      bool trailingSpace = below(2) != 0;
      name = kFirst[below(4)];
      if (trailingSpace) name += " ";
      uploads = below(5) - 1;
      calls = below(3);
      posts = below(3);
    } else if (mix == "extreme") {
      std::int64_t length = below(6) == 0 ? 36 + below(220) : below(40);
      for (std::int64_t k = 0; k < length; ++k) name += static_cast<char>(below(256));
      const std::int64_t limits[] = {INT32_MIN, INT32_MAX, -1, 0, 1};
      uploads = below(3) == 0 ? limits[below(5)] : below(1LL << 32) - (1LL << 31);
      calls = below(3) == 0 ? 65535 : below(65536);
      posts = below(3) == 0 ? 0 : below(65536);
    } else {
      Die("unknown mix: " + mix);
    }
    out.users.push_back(MakeUser(name, uploads, calls, posts));
  }
}

void Write(std::FILE* file, const Output& out) {
  bool ok = std::fwrite(out.header, sizeof(UserRecord), 2, file) == 2;
  for (const UserRecord& record : out.users) ok = ok && std::fwrite(&record, sizeof record, 1, file) == 1;
  if (out.tail > 0) {
    UserRecord partial = MakeUser("~partial", 1, 1, 1);
    ok = ok && std::fwrite(&partial, 1, out.tail, file) == out.tail;
  }
  if (!ok || std::fflush(file) != 0) Die(std::string("write failed: ") + std::strerror(errno));
}

// Help and version on standard output; status 1 when they could not be written.
int Answer(const char* text) { return std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0; }

}  // namespace

int main(int argc, char** argv) {
  const char* outputPath = nullptr;
  const char* tablePath = nullptr;
  long long randomCount = -1;
  std::uint64_t seed = 1;
  std::string mix = "realistic";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Die("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "-o") outputPath = value();
    else if (arg == "--random") randomCount = Number(value(), 0);
    else if (arg == "--seed") seed = static_cast<std::uint64_t>(Number(value(), 0));
    else if (arg == "--mix") mix = value();
    else if (arg == "-h" || arg == "--help") {
      return Answer("usage: zelto-mkusers [-o FILE] [TABLE]\n"
                    "       zelto-mkusers --random N [--seed S] [--mix realistic|ties|extreme] [-o FILE]\n"
                    "       zelto-mkusers --version\n");
    } else if (arg == "-V" || arg == "--version") {
      return Answer("zelto-mkusers " ZELTO_VERSION "\n");
    } else if (arg[0] == '-' && arg.size() > 1) Die("unknown option " + arg);
    else tablePath = argv[i];
  }
  Output out;
  if (randomCount >= 0) {
    Random(static_cast<std::size_t>(randomCount), seed, mix, out);
  } else {
    std::FILE* in = tablePath != nullptr ? std::fopen(tablePath, "r") : stdin;
    if (in == nullptr) Die(std::string(tablePath) + ": " + std::strerror(errno));
    ReadTable(in, out);
    if (in != stdin) std::fclose(in);
  }
  std::FILE* file = outputPath != nullptr ? std::fopen(outputPath, "wb") : stdout;
  if (file == nullptr) Die(std::string(outputPath) + ": " + std::strerror(errno));
#ifdef _WIN32
  // Windows would write every 0x0A byte of the records as CR LF.
  if (file == stdout && _setmode(_fileno(stdout), _O_BINARY) == -1) Die("standard output cannot be made binary");
#endif
  Write(file, out);
  if (file != stdout && std::fclose(file) != 0) Die(std::string("close failed: ") + std::strerror(errno));
  return 0;
}
