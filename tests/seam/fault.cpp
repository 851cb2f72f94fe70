// The failure seam of the fault-injection build (zelto-faulty): a table of
// its own in front of the system's, so that any system call of a run can
// fail, come back short or be met by a signal, at any use. The shipped
// program links the system's own table instead (native_calls.cpp) and holds
// nothing of this file. Set by the environment:
//
// ZELTO_FAULT_CALL="N:KIND[:CALL[:NAME]]" acts at the N-th use of the call
// named CALL (as system_calls.def names it), or of any call without
// ":CALL". With ":NAME" only the uses given the path NAME count, or a
// handle opened at NAME: "2:EIO:read:ulqsort.dat" fails the second read of
// the ranked uploads, "1:ENOENT:remove" the clean-up's first deletion in a
// folder where no work file was left.
// KIND is an error name of the system (error_names.cpp): the call gives it
// instead of doing its work, as the system itself would report it (a failed
// close has let the handle go all the same). KIND "short" makes a read or a
// write move only half of what it was asked (at least one byte), as a pipe
// or a nearly full disk may, and "end" makes a read find the end of its
// file; "trickle" makes that use and every later one of the call move at
// most 100 bytes, as a source that gives less than a record at a time. KIND "SIGINT", "SIGTERM" or "SIGHUP" sends the
// run that signal just before the call, which is then made: a sysop's key or a shutdown at that moment.
//
// ZELTO_FAULT_COUNT=FILE writes, when the run ends, the number of calls it
// made on its first line, then one line "CALL USES" for each call.
//
// ZELTO_FAULT_TRACE=FILE writes a line for every call as it is made: the
// call's name, the paths and handles it was given (a handle as a number),
// " = " and the error it gave, or 0 and the handle it opened. The order of a
// run's calls is what keeps a bulletin safe, and a test reads it here.
//
// ZELTO_FAULT_LOCK_SECONDS=S makes the folder lock's minute of patience
// pass in S seconds: each of its pauses lasts S/60 of its length.
#include "seam/fault.hpp"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/system.hpp"

namespace zelto::platform::fault {
namespace {

// The types that the calls' own declarations name.
using system::Access;
using system::DeferredSignals;
using system::Event;
using system::Events;
using system::Facts;
using system::Follow;
using system::Handle;
using system::Path;
using system::PathChar;
using system::Readers;

enum Call : int {
#define ZELTO_SYSTEM_CALL(field, name, interrupted, type) k_##field,
#include "platform/system_calls.def"
#undef ZELTO_SYSTEM_CALL
  kCallCount,
};
constexpr const char* kCallNames[kCallCount] = {
#define ZELTO_SYSTEM_CALL(field, name, interrupted, type) name,
#include "platform/system_calls.def"
#undef ZELTO_SYSTEM_CALL
};
constexpr int kShort = -1;
constexpr int kEnd = -2;
constexpr int kTrickle = -3;
constexpr std::size_t kTrickleBytes = 100;

// The number named `name` in `table`, or `none`.
int Lookup(const Named* table, const char* name, int none) {
  for (; table->name != nullptr; ++table)
    if (std::strcmp(table->name, name) == 0) return table->number;
  return none;
}

// The one point where the seam acts: the `target`-th use of the call
// `only` (of any call when `only` is -1), counted in `used`.
struct Seam {
  bool configured = false;
  std::FILE* trace = nullptr;
  long target = -1;
  int kind = 0;    // the system's error code, kShort, kEnd or kTrickle
  int signal = 0;  // raised before the call instead
  int only = -1;
  char name[256] = {};  // the path the uses must be given, when not empty
  long used = 0;
  // The paths the open handles were opened at, for `name`.
  struct Opened {
    long long handle = -1;
    char path[256] = {};
  } opened[64];
  unsigned lockSeconds = 60;
  long calls[kCallCount] = {};
};
// The seam is the process's, not a run's: it is never in a program that
// makes several runs in one process.
Seam gSeam;

// "N:KIND[:CALL]".
void Parse(const char* setting, Seam& seam) {
  char* rest = nullptr;
  seam.target = std::strtol(setting, &rest, 10);
  seam.kind = Lookup(kErrorNames, "EIO", 0);
  if (rest == nullptr || *rest != ':') return;
  const char* what = std::strchr(rest + 1, ':');
  char kind[32] = {};
  const std::size_t length = what != nullptr ? static_cast<std::size_t>(what - rest - 1) : std::strlen(rest + 1);
  std::memcpy(kind, rest + 1, length < sizeof kind - 1 ? length : sizeof kind - 1);
  if (std::strcmp(kind, "short") == 0) {
    seam.kind = kShort;
  } else if (std::strcmp(kind, "end") == 0) {
    seam.kind = kEnd;
  } else if (std::strcmp(kind, "trickle") == 0) {
    seam.kind = kTrickle;
  } else if (int signal = Lookup(kSignalNames, kind, 0); signal != 0) {
    seam.signal = signal;
    seam.kind = 0;
  } else if (int error = Lookup(kErrorNames, kind, -1); error > 0) {
    seam.kind = error;
  }
  if (what == nullptr) return;
  const char* name = std::strchr(what + 1, ':');
  const std::size_t callLength = name != nullptr ? static_cast<std::size_t>(name - what - 1) : std::strlen(what + 1);
  for (int i = 0; i < kCallCount; ++i)
    if (std::strlen(kCallNames[i]) == callLength && std::strncmp(kCallNames[i], what + 1, callLength) == 0)
      seam.only = i;
  if (name != nullptr) std::snprintf(seam.name, sizeof seam.name, "%s", name + 1);
}

Seam& Configured() {
  Seam& seam = gSeam;
  if (seam.configured) return seam;
  seam.configured = true;
  if (const char* setting = std::getenv("ZELTO_FAULT_CALL")) Parse(setting, seam);
  if (const char* file = std::getenv("ZELTO_FAULT_TRACE")) {
    seam.trace = std::fopen(file, "a");
    if (seam.trace != nullptr) std::setvbuf(seam.trace, nullptr, _IONBF, 0);
  }
  if (const char* seconds = std::getenv("ZELTO_FAULT_LOCK_SECONDS"))
    seam.lockSeconds = static_cast<unsigned>(std::strtoul(seconds, nullptr, 10));
  return seam;
}

void Report() {
  const char* file = std::getenv("ZELTO_FAULT_COUNT");
  if (file == nullptr) return;
  const Seam& seam = Configured();
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) return;
  long total = 0;
  for (long uses : seam.calls) total += uses;
  std::fprintf(out, "%ld\n", total);
  for (int call = 0; call < kCallCount; ++call) std::fprintf(out, "%s %ld\n", kCallNames[call], seam.calls[call]);
  std::fclose(out);
}

// A path as the trace shows it: its characters below 128, the rest as '?'.
void PutPath(std::FILE* out, const system::PathChar* path) {
  for (; *path != 0; ++path) {
    const auto code = static_cast<unsigned long>(*path);
    std::fputc(code < 128 ? static_cast<int>(code) : '?', out);
  }
}

// Whether `path` is `text`, as the trace shows a path.
bool SamePath(const system::PathChar* path, const char* text) {
  for (; *path != 0 && *text != '\0'; ++path, ++text) {
    const auto code = static_cast<unsigned long>(*path);
    if ((code < 128 ? static_cast<char>(code) : '?') != *text) return false;
  }
  return *path == 0 && *text == '\0';
}

// A handle as a number: a descriptor as it is, a Windows handle by its value.
template <typename Native = system::Handle>
long long Number(Native handle) {
  if constexpr (std::is_pointer_v<Native>) return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
  else return static_cast<long long>(handle);
}

// What the trace shows of one thing a call was given: a path, a handle;
// nothing of the rest, nor a handle it gives back (`Handle&`).
template <typename Param, typename T>
void PutGiven(std::FILE* out, const T& given) {
  if constexpr (std::is_same_v<Param, const system::PathChar*>) {
    std::fputc(' ', out);
    PutPath(out, given);
  } else if constexpr (std::is_same_v<Param, system::Handle>) {
    std::fprintf(out, " %lld", Number(given));
  }
}

// The handle a call opened, when it gave one back (a parameter `Handle&`).
template <typename Param, typename T>
void PutOpened(std::FILE* out, const T& given) {
  if constexpr (std::is_same_v<Param, system::Handle&>) std::fprintf(out, " %lld", Number(given));
}

// Whether one thing a call was given is the path, or a handle opened at
// the path, that the seam's uses must be given.
template <typename Param, typename T>
bool Names(const Seam& seam, const T& given) {
  if constexpr (std::is_same_v<Param, const system::PathChar*>) {
    return SamePath(given, seam.name);
  } else if constexpr (std::is_same_v<Param, system::Handle>) {
    for (const Seam::Opened& entry : seam.opened)
      if (entry.handle == Number(given) && std::strcmp(entry.path, seam.name) == 0) return true;
    return false;
  } else {
    return false;
  }
}

// Notes the path that a call given a path and a handle back opened.
template <typename Param, typename T>
void NoteOpened(Seam& seam, const T& given, const system::PathChar* path) {
  if constexpr (std::is_same_v<Param, system::Handle&>) {
    Seam::Opened* free = nullptr;
    for (Seam::Opened& entry : seam.opened)
      if (entry.handle == Number(given) || (free == nullptr && entry.handle < 0)) free = &entry;
    if (free == nullptr) return;
    free->handle = Number(given);
    std::size_t length = 0;
    for (; path[length] != 0 && length + 1 < sizeof free->path; ++length) {
      const auto code = static_cast<unsigned long>(path[length]);
      free->path[length] = code < 128 ? static_cast<char>(code) : '?';
    }
    free->path[length] = '\0';
  }
}

template <typename T>
const system::PathChar* PathOf(const T& given) {
  if constexpr (std::is_same_v<T, const system::PathChar*>) return given;
  else return nullptr;
}

std::size_t Half(std::size_t length) { return length > 1 ? length / 2 : length; }

// Every call of the seam: counted, perhaps failed, shortened or met by a
// signal, made, and traced.
template <Call kCall, auto kField, typename Type>
struct Wrapper;

template <Call kCall, auto kField, typename... Params>
struct Wrapper<kCall, kField, int(Params...)> {
  static int Make(Params... params) {
    Seam& seam = Configured();
    ++seam.calls[kCall];
    int error = 0;
    const bool named = seam.name[0] == '\0' || (Names<Params>(seam, params) || ...);
    const bool counted = (seam.only < 0 || seam.only == kCall) && named;
    const bool hit = counted && ++seam.used == seam.target;
    const bool trickling = counted && seam.kind == kTrickle && seam.used >= seam.target;
    if (hit && seam.signal != 0) std::raise(seam.signal);
    // A call that never comes back (the process's end) is never failed:
    // the run would go on past its end.
    constexpr bool kEnds = kCall == k_endProcess || kCall == k_endByEvent;
    const int kind = hit && seam.signal == 0 && !kEnds ? seam.kind : 0;
    if constexpr (kCall == k_endProcess) Report();
    if (kind > 0) {
      // A failed close has let its handle go, as the system's does.
      if constexpr (kCall == k_close) (void)(system::kNative.*kField)(params...);
      error = kind;
    } else {
      auto given = std::forward_as_tuple(params...);
      if constexpr (kCall == k_read || kCall == k_write) {
        std::size_t& length = std::get<2>(given);
        if (kind == kShort) length = Half(length);
        if (kCall == k_read && kind == kEnd) length = 0;
        if (trickling && length > kTrickleBytes) length = kTrickleBytes;
      }
      if constexpr (kCall == k_pause) {
        unsigned& milliseconds = std::get<0>(given);
        milliseconds = (milliseconds * seam.lockSeconds + 59) / 60;
      }
      error = std::apply(system::kNative.*kField, given);
    }
    if (error == 0 && seam.name[0] != '\0') {
      const system::PathChar* path = nullptr;
      ((path = path != nullptr ? path : PathOf(params)), ...);
      if (path != nullptr) (NoteOpened<Params>(seam, params, path), ...);
    }
    if (std::FILE* out = seam.trace) {
      std::fputs(kCallNames[kCall], out);
      (PutGiven<Params>(out, params), ...);
      std::fprintf(out, " = %d", error);
      if (error == 0) (PutOpened<Params>(out, params), ...);
      std::fputc('\n', out);
    }
    return error;
  }
};

constexpr system::Table kSeam = {
#define ZELTO_SYSTEM_CALL(field, name, interrupted, type) \
  .field = &Wrapper<k_##field, &system::Table::field, type>::Make,
#include "platform/system_calls.def"
#undef ZELTO_SYSTEM_CALL
};

}  // namespace
}  // namespace zelto::platform::fault

namespace zelto::platform::system {

const Table& Calls() { return fault::kSeam; }

}  // namespace zelto::platform::system
