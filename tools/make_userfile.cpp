// zelto-mkusers: makes BBS user files of 1567-byte records for zelto's
// tests, benchmarks and demo, from a small text table or at random.
//
//   zelto-mkusers [-o FILE] [TABLE]
//   zelto-mkusers --random N [--seed S] [--mix realistic|ties|extreme] [-o FILE]
//   zelto-mkusers --version
//
// In random mode "realistic" gives every user a handle of its own, as a BBS
// does; "ties" and "extreme" do not. N is at most kMostUsers; the users are
// written as they are made, so a file of any size needs the same little
// memory, and each user takes the same time whatever N is.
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
#include <bitset>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/records.hpp"

namespace {

using zelto::UserRecord;

// The most users --random makes: far more than any board has callers, and a
// file of 15.67 GB, so that a slip of the keyboard (a digit too many) is
// refused instead of filling the disk.
constexpr std::uint64_t kMostUsers = 10000000;
constexpr const char* kMostUsersFile = "15.7 GB";
static_assert(kMostUsers == 10000000, "--help and zelto-mkusers(1) give the bound in words");

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "zelto-mkusers: %s\n", message.c_str());
  std::exit(2);
}

UserRecord MakeUser(std::string_view name, std::int64_t uploads, std::int64_t calls, std::int64_t posts) {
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

// A decimal number, a leading minus allowed; `what` says where it stood.
std::int64_t Number(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0) Die(what + " \"" + text + "\" is not a whole number");
  return value;
}

std::string OnLine(int line) { return "line " + std::to_string(line) + ": "; }

// The count of --random: decimal digits only, so that "-5", "1e6" or "5x" is
// refused rather than read as something else.
std::uint64_t Count(const std::string& text) {
  const std::string range = "give 0 to " + std::to_string(kMostUsers) + " users";
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0123456789", 1) == std::string::npos)
    Die("--random " + text + ": a count cannot be negative; " + range);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    Die("--random \"" + text + "\": not a count; " + range + ", in digits");
  std::uint64_t count = 0;
  for (char digit : text) {
    count = count * 10 + static_cast<std::uint64_t>(digit - '0');
    if (count > kMostUsers) {
      Die("--random " + text + ": too many users; at most " + std::to_string(kMostUsers) + " (a " + kMostUsersFile +
          " file)");
    }
  }
  return count;
}

// The two records the BBS keeps for itself, with the largest figures, so
// that a file in which they were counted by mistake shows it at once.
UserRecord LeadingRecord(int which) {
  return MakeUser(which == 0 ? "~bbs record 0" : "~bbs record 1", 2147483647, 65535, 65535);
}

struct Table {
  UserRecord header[2] = {LeadingRecord(0), LeadingRecord(1)};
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

// A line with too few fields. An editor that turns tabs into spaces makes
// such lines, and the spaces look like separators, so the words say so.
[[noreturn]] void TooFewFields(int number, const std::string& text, std::size_t tabs) {
  std::string words = OnLine(number) + (tabs == 0 ? "no tab" : "only " + std::to_string(tabs) + " tab");
  if (tabs > 1) words += "s";
  words += "; want NAME TAB UPLOADS TAB CALLS TAB POSTS";
  if (text.find(' ') != std::string::npos)
    words += "\nzelto-mkusers: spaces do not separate fields: were the tabs turned into spaces?";
  Die(words);
}

void ReadTable(std::FILE* in, Table& out) {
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
      std::int64_t tail = Number(line.substr(6), OnLine(number) + "@tail");
      if (tail < 0 || tail >= static_cast<std::int64_t>(sizeof(UserRecord)))
        Die(OnLine(number) + "@tail wants 0 to 1566, the bytes of a partial record");
      out.tail = static_cast<std::size_t>(tail);
      continue;
    }
    bool header = line.rfind("@header ", 0) == 0;
    const std::string text = header ? line.substr(8) : line;
    std::vector<std::string> fields = Split(text, '\t');
    if (fields.size() < 4) TooFewFields(number, text, fields.size() - 1);
    UserRecord record =
        MakeUser(Unescape(fields[0]), Number(fields[1], OnLine(number) + "UPLOADS"),
                 Number(fields[2], OnLine(number) + "CALLS"), Number(fields[3], OnLine(number) + "POSTS"));
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 4; i < fields.size(); ++i) {
      std::vector<std::string> patch = Split(fields[i], '=');
      if (patch.size() != 2 || patch[1].size() % 2 != 0)
        Die(OnLine(number) + "bad patch \"" + fields[i] + "\"; want OFFSET=HEXBYTES");
      auto offset = static_cast<std::size_t>(Number(patch[0], OnLine(number) + "patch offset"));
      for (std::size_t k = 0; k < patch[1].size(); k += 2) {
        if (offset >= sizeof record) Die(OnLine(number) + "patch past the record");
        bytes[offset++] = static_cast<unsigned char>(std::strtoul(patch[1].substr(k, 2).c_str(), nullptr, 16));
      }
    }
    if (header) {
      if (out.headersSet == 2) Die(OnLine(number) + "only two leading records");
      out.header[out.headersSet++] = record;
    } else {
      out.users.push_back(record);
    }
  }
}

// The user file as it is written, record by record, through a buffer of its
// own so that large files go out in large writes.
class Sink {
 public:
  explicit Sink(std::FILE* file) : file_(file) { std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_); }

  void Put(const void* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file_) != size) Die(std::string("write failed: ") + std::strerror(errno));
  }
  void Put(const UserRecord& record) { Put(&record, sizeof record); }
  void Finish() {
    if (std::fflush(file_) != 0) Die(std::string("write failed: ") + std::strerror(errno));
  }

 private:
  std::FILE* file_;
  static char buffer_[1 << 20];
};

char Sink::buffer_[1 << 20];

void WriteTable(Sink& sink, const Table& table) {
  sink.Put(table.header[0]);
  sink.Put(table.header[1]);
  for (const UserRecord& record : table.users) sink.Put(record);
  if (table.tail > 0) {
    UserRecord partial = MakeUser("~partial", 1, 1, 1);
    sink.Put(&partial, table.tail);
  }
}

// Handles as callers pick them, from two word lists.
const char* const kFirst[] = {"Night",   "Dark",    "Silver", "Iron",    "Lone",     "Cyber",    "Neon",
                              "Shadow",  "Crimson", "Frost",  "Thunder", "Midnight", "Electric", "Rusty",
                              "Phantom", "Turbo",   "Cosmic", "Digital", "Wild",     "Quiet"};
const char* const kSecond[] = {"Owl",   "Rider", "Wolf",  "Falcon", "Hacker", "Wizard",  "Knight",
                               "Modem", "Byte",  "Raven", "Pilot",  "Coder",  "Drifter", "Ghost",
                               "Tiger", "Sysop", "Rebel", "Surfer", "Lynx",   "Viper"};
constexpr std::size_t kWords = std::size(kFirst);
static_assert(std::size(kSecond) == kWords);

// The handles taken of one pair of words ("Night Owl"): the pair alone, or
// the pair and a number ("Night Owl 7"). A caller's own number is below 100;
// a handle already taken gets the lowest free number from 2 up. So above 99
// exactly the numbers from 2 below `lowestFree` are taken, and the handles of
// any count of users fit in these few bytes.
struct Handles {
  bool bare = false;
  std::bitset<100> own;        // numbers below 100 taken
  std::size_t lowestFree = 2;  // every number from 2 below it is taken

  bool Taken(std::size_t n) const { return (n >= 2 && n < lowestFree) || (n < own.size() && own[n]); }
  void Take(std::size_t n) {
    if (n < own.size()) own[n] = true;
    if (n != lowestFree) return;
    ++lowestFree;
    while (lowestFree < own.size() && own[lowestFree]) ++lowestFree;
  }
  // The lowest free number from 2 up, taken.
  std::size_t Next() {
    std::size_t n = lowestFree;
    Take(n);
    return n;
  }
};

enum class Mix { kRealistic, kTies, kExtreme };

Mix MixNamed(const std::string& name) {
  if (name == "realistic") return Mix::kRealistic;
  if (name == "ties") return Mix::kTies;
  if (name == "extreme") return Mix::kExtreme;
  Die("--mix \"" + name + "\": not a mix; give realistic, ties or extreme");
}

void WriteRandom(Sink& sink, std::uint64_t count, std::uint64_t seed, Mix mix) {
  sink.Put(LeadingRecord(0));
  sink.Put(LeadingRecord(1));
  std::mt19937_64 random(seed);
  auto below = [&random](std::uint64_t n) { return static_cast<std::int64_t>(random() % n); };
  std::vector<Handles> handles(mix == Mix::kRealistic ? kWords * kWords : 0);  // a BBS gives every caller their own
  char name[256];
  for (std::uint64_t i = 0; i < count; ++i) {
    std::size_t length = 0;
    auto add = [&name, &length](std::string_view text) {
      std::memcpy(name + length, text.data(), text.size());
      length += text.size();
    };
    auto addNumber = [&name, &length](std::size_t n) {
      name[length++] = ' ';
      length = static_cast<std::size_t>(std::to_chars(name + length, name + sizeof name, n).ptr - name);
    };
    std::int64_t uploads = 0;
    std::int64_t calls = 0;
    std::int64_t posts = 0;
    // One draw to a statement: the order of two draws within one expression
    // is the compiler's, and the file must not depend on it.
    if (mix == Mix::kRealistic) {
      const auto first = static_cast<std::size_t>(below(kWords));
      const auto second = static_cast<std::size_t>(below(kWords));
      add(kFirst[first]);
      add(" ");
      add(kSecond[second]);
      Handles& taken = handles[first * kWords + second];
      if (below(3) == 0) {
        const auto own = static_cast<std::size_t>(below(100));
        if (taken.Taken(own)) {
          addNumber(taken.Next());
        } else {
          taken.Take(own);
          addNumber(own);
        }
      } else if (taken.bare) {
        addNumber(taken.Next());
      } else {
        taken.bare = true;
      }
      if (below(4) != 0) {
        std::int64_t kilobytes = below(50000);
        std::int64_t tenths = below(40);
        uploads = kilobytes * tenths / 10;
      }
      calls = below(1500);
      posts = below(5) == 0 ? 0 : below(900);
    } else if (mix == Mix::kTies) {
      // Few names and few values: lookups hit duplicates, rankings tie.
      // The trailing space is drawn before the name; the files depend on
      // that order.
      bool trailingSpace = below(2) != 0;
      add(kFirst[below(4)]);
      if (trailingSpace) add(" ");
      uploads = below(5) - 1;
      calls = below(3);
      posts = below(3);
    } else {
      std::int64_t bytes = below(6) == 0 ? 36 + below(220) : below(40);
      for (std::int64_t k = 0; k < bytes; ++k) name[length++] = static_cast<char>(below(256));
      const std::int64_t limits[] = {INT32_MIN, INT32_MAX, -1, 0, 1};
      uploads = below(3) == 0 ? limits[below(5)] : below(1LL << 32) - (1LL << 31);
      calls = below(3) == 0 ? 65535 : below(65536);
      posts = below(3) == 0 ? 0 : below(65536);
    }
    sink.Put(MakeUser(std::string_view(name, length), uploads, calls, posts));
  }
}

// Help and version on standard output; status 1 when they could not be written.
int Answer(const char* text) { return std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0; }

}  // namespace

int main(int argc, char** argv) {
  const char* outputPath = nullptr;
  const char* tablePath = nullptr;
  const char* randomCount = nullptr;
  const char* seedText = nullptr;
  const char* mixName = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Die("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "-o") outputPath = value();
    else if (arg == "--random") randomCount = value();
    else if (arg == "--seed") seedText = value();
    else if (arg == "--mix") mixName = value();
    else if (arg == "-h" || arg == "--help") {
      return Answer(
          "usage: zelto-mkusers [-o FILE] [TABLE]\n"
          "       zelto-mkusers --random N [--seed S] [--mix realistic|ties|extreme] [-o FILE]\n"
          "       zelto-mkusers --version\n"
          "A TABLE line is NAME, UPLOADS, CALLS and POSTS separated by tabs;\n"
          "N is a count of users from 0 to 10000000.\n");
    } else if (arg == "-V" || arg == "--version") {
      return Answer("zelto-mkusers " ZELTO_VERSION "\n");
    } else if (arg[0] == '-' && arg.size() > 1) Die("unknown option " + arg);
    else tablePath = argv[i];
  }
  // Everything is checked before the output is opened: a refused command
  // leaves no file behind, nor an old one emptied.
  std::uint64_t count = 0;
  std::uint64_t seed = 1;
  Mix mix = Mix::kRealistic;
  Table table;
  if (randomCount != nullptr) {
    count = Count(randomCount);
    if (seedText != nullptr) seed = static_cast<std::uint64_t>(Number(seedText, "--seed"));
    if (mixName != nullptr) mix = MixNamed(mixName);
    if (tablePath != nullptr) Die(std::string("a table (") + tablePath + ") and --random: give one of them");
  } else {
    if (seedText != nullptr || mixName != nullptr) Die("--seed and --mix go with --random N");
    std::FILE* in = tablePath != nullptr ? std::fopen(tablePath, "r") : stdin;
    if (in == nullptr)
      Die(std::string(tablePath != nullptr ? tablePath : "standard input") + ": " + std::strerror(errno));
    ReadTable(in, table);
    if (in != stdin) std::fclose(in);
  }
  std::FILE* file = outputPath != nullptr ? std::fopen(outputPath, "wb") : stdout;
  if (file == nullptr)
    Die(std::string(outputPath != nullptr ? outputPath : "standard output") + ": " + std::strerror(errno));
#ifdef _WIN32
  // Windows would write every 0x0A byte of the records as CR LF.
  if (file == stdout && _setmode(_fileno(stdout), _O_BINARY) == -1) Die("standard output cannot be made binary");
#endif
  Sink sink(file);
  if (randomCount != nullptr) WriteRandom(sink, count, seed, mix);
  else WriteTable(sink, table);
  sink.Finish();
  if (file != stdout && std::fclose(file) != 0) Die(std::string("close failed: ") + std::strerror(errno));
  return 0;
}
