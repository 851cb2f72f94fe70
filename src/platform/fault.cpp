// The failure seam of the fault-injection build, set by the environment:
//
// ZELTO_FAULT="N:KIND" makes file operation N (counted from 1) fail before
// it reaches the system. KIND is an error name of the system, or "short"
// for a read that finds the file ended and a write that the disk takes only
// in part. "N:KIND:OP" counts only operations of one kind (open, create,
// read, write, eof, close, delete), so that "1:ENOENT:delete" stops a run
// at its clean-up with every work file kept. KIND "SIGINT", "SIGTERM" or
// "SIGHUP" sends the run that signal just before operation N, as a sysop's
// key or a shutdown would at that moment.
//
// ZELTO_FAULT_CALL="N:KIND:CALL" makes the N-th use of one system call of
// the table (system.hpp; named as in kCallNames) give the system error
// KIND instead of doing its work, as the system itself would report it: a
// failed close has let the handle go all the same. KIND "short" makes a
// read or a write move only half of what it was asked (at least one byte),
// as a pipe or a nearly full disk may. Without ":CALL" every call counts.
//
// ZELTO_FAULT_COUNT=FILE writes, when the run ends, the number of
// operations counted on its first line, then one line "CALL USES" for each
// call of the table.
//
// ZELTO_FAULT_TRACE=FILE writes a line for every call as it is made: the
// call's name, what it was given (a path, or a handle as a number) and
// what it gave: the error, or 0, and the handle it opened. The order of a
// run's calls is what keeps a bulletin safe, and a test reads it here.
#include "platform/fault.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/run_state.hpp"
#include "platform/system.hpp"

namespace zelto::platform::fault {
namespace {

enum Call : int {
  kOpen, kCreateNew, kRead, kWrite, kFacts, kFactsAt, kMayWrite, kPosition, kSync, kRename, kRemove, kClose,
  kKeepOwner, kKeepGroup, kKeepMode, kKeepAttributes, kFinalName, kLockFolder, kSyncFolder, kLockFile,
  kListFolder, kCallCount,
};
constexpr const char* kCallNames[kCallCount] = {
    "open",       "create",     "read",       "write",           "facts",      "facts-at",
    "may-write",  "position",   "sync",       "rename",          "remove",     "close",
    "keep-owner", "keep-group", "keep-mode",  "keep-attributes", "final-name", "lock-folder",
    "sync-folder", "lock-file", "list-folder",
};
constexpr const char* kOpNames[] = {"", "open", "create", "read", "write", "eof", "close", "delete"};
constexpr int kShort = -1;

// The number named `name` in `table`, or `none`.
int Lookup(const Named* table, const char* name, int none) {
  for (; table->name != nullptr; ++table)
    if (std::strcmp(table->name, name) == 0) return table->number;
  return none;
}

int ErrorNamed(const char* name) { return Lookup(kErrorNames, name, -1); }
int SignalNamed(const char* name) { return Lookup(kSignalNames, name, 0); }

// One failure to make: at the `target`-th use of what `only` names (0 for
// every use), counted in `used`.
struct Point {
  long target = -1;
  int kind = 0;  // the system's error code, or kShort
  int only = -1;
  long used = 0;
};

struct Seam {
  bool configured = false;
  std::FILE* trace = nullptr;
  Point operation;
  int signal = 0;  // raised at the operation instead of failing it
  Point call;
  long calls[kCallCount] = {};
};
PerRun<Seam> gSeam;

// "N:KIND[:WHAT]" into `point`; gives KIND.
const char* Parse(const char* setting, Point& point, const char* const* names, int count, char (&kind)[32]) {
  char* rest = nullptr;
  point.target = std::strtol(setting, &rest, 10);
  point.kind = ErrorNamed("EIO");
  if (rest == nullptr || *rest != ':') return "";
  const char* what = std::strchr(rest + 1, ':');
  std::size_t length = what != nullptr ? static_cast<std::size_t>(what - rest - 1) : std::strlen(rest + 1);
  std::memcpy(kind, rest + 1, length < sizeof kind - 1 ? length : sizeof kind - 1);
  if (std::strcmp(kind, "short") == 0) {
    point.kind = kShort;
  } else if (int error = ErrorNamed(kind); error > 0) {
    point.kind = error;
  }
  if (what != nullptr)
    for (int i = 0; i < count; ++i)
      if (std::strcmp(names[i], what + 1) == 0) point.only = i;
  return kind;
}

Seam& Configured() {
  Seam& seam = *gSeam;
  if (seam.configured) return seam;
  seam.configured = true;
  if (const char* setting = std::getenv("ZELTO_FAULT")) {
    char kind[32] = {};
    seam.signal = SignalNamed(Parse(setting, seam.operation, kOpNames, 8, kind));
    // Operations are numbered from 1; "N:KIND" alone counts them all.
    if (seam.operation.only == 0) seam.operation.only = -1;
  }
  if (const char* setting = std::getenv("ZELTO_FAULT_CALL")) {
    char kind[32] = {};
    Parse(setting, seam.call, kCallNames, kCallCount, kind);
  }
  if (const char* file = std::getenv("ZELTO_FAULT_TRACE")) {
    seam.trace = std::fopen(file, "a");
    if (seam.trace != nullptr) std::setvbuf(seam.trace, nullptr, _IONBF, 0);
  }
  return seam;
}

// A handle as a number: a descriptor as it is, a Windows handle by its value.
template <typename Handle>
long long Number(Handle handle) {
  if constexpr (std::is_pointer_v<Handle>)
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
  else
    return static_cast<long long>(handle);
}

// A path as the trace shows it: its characters below 128, the rest as '?'.
void PutPath(std::FILE* out, const system::PathChar* path) {
  for (; *path != 0; ++path) {
    const auto code = static_cast<unsigned long>(*path);
    std::fputc(code < 128 ? static_cast<int>(code) : '?', out);
  }
}

void TracePath(Call call, const system::PathChar* path, int error, const system::Handle* opened = nullptr) {
  std::FILE* out = gSeam->trace;
  if (out == nullptr) return;
  std::fprintf(out, "%s ", kCallNames[call]);
  PutPath(out, path);
  if (opened != nullptr && error == 0)
    std::fprintf(out, " = %d %lld\n", error, Number(*opened));
  else
    std::fprintf(out, " = %d\n", error);
}

void TraceHandle(Call call, system::Handle file, int error) {
  if (std::FILE* out = gSeam->trace) std::fprintf(out, "%s %lld = %d\n", kCallNames[call], Number(file), error);
}

void TraceRename(const system::PathChar* from, const system::PathChar* to, int error) {
  std::FILE* out = gSeam->trace;
  if (out == nullptr) return;
  std::fprintf(out, "rename ");
  PutPath(out, from);
  std::fputc(' ', out);
  PutPath(out, to);
  std::fprintf(out, " = %d\n", error);
}

// Whether this use of `what` is the one to fail.
bool Hits(Point& point, int what) {
  if (point.only >= 0 && point.only != what) return false;
  return ++point.used == point.target;
}

// The error this use of `call` is to give, kShort, or 0 to go ahead.
int Injected(Call call) {
  Seam& seam = Configured();
  ++seam.calls[call];
  if (!Hits(seam.call, call)) return 0;
  if (seam.call.kind == kShort && call != kRead && call != kWrite) return 0;
  return seam.call.kind;
}

const system::Table& Native() { return system::kNative; }

int Open(const system::PathChar* path, system::Access access, system::Handle& file) {
  int error = Injected(kOpen);
  if (error <= 0) error = Native().open(path, access, file);
  TracePath(kOpen, path, error, &file);
  return error;
}

int CreateNew(const system::PathChar* path, const system::Keeps* like, system::Handle& file) {
  int error = Injected(kCreateNew);
  if (error <= 0) error = Native().createNew(path, like, file);
  TracePath(kCreateNew, path, error, &file);
  return error;
}

std::size_t Half(std::size_t length) { return length > 1 ? length / 2 : length; }

int Read(system::Handle file, void* bytes, std::size_t length, std::size_t& got) {
  int error = Injected(kRead);
  if (error <= 0) error = Native().read(file, bytes, error == kShort ? Half(length) : length, got);
  TraceHandle(kRead, file, error);
  return error;
}

int Write(system::Handle file, const void* bytes, std::size_t length, std::size_t& put) {
  int error = Injected(kWrite);
  if (error <= 0) error = Native().write(file, bytes, error == kShort ? Half(length) : length, put);
  TraceHandle(kWrite, file, error);
  return error;
}

int Facts(system::Handle file, system::Facts& facts) {
  if (int error = Injected(kFacts); error > 0) return error;
  return Native().facts(file, facts);
}

int FactsAt(const system::PathChar* path, system::Follow follow, system::Facts& facts) {
  if (int error = Injected(kFactsAt); error > 0) return error;
  return Native().factsAt(path, follow, facts);
}

int MayWrite(const system::PathChar* path, bool& mayReplace) {
  if (int error = Injected(kMayWrite); error > 0) return error;
  return Native().mayWrite(path, mayReplace);
}

int Position(system::Handle file, std::uint64_t& at) {
  if (int error = Injected(kPosition); error > 0) return error;
  return Native().position(file, at);
}

int Sync(system::Handle file) {
  int error = Injected(kSync);
  if (error <= 0) error = Native().sync(file);
  TraceHandle(kSync, file, error);
  return error;
}

int Rename(const system::PathChar* from, const system::PathChar* to) {
  int error = Injected(kRename);
  if (error <= 0) error = Native().rename(from, to);
  TraceRename(from, to, error);
  return error;
}

int Remove(const system::PathChar* path) {
  int error = Injected(kRemove);
  if (error <= 0) error = Native().remove(path);
  TracePath(kRemove, path, error);
  return error;
}

// A close that fails has let the handle go all the same.
int Close(system::Handle file) {
  int error = Injected(kClose);
  int closed = Native().close(file);
  if (error <= 0) error = closed;
  TraceHandle(kClose, file, error);
  return error;
}

int KeepOwner(system::Handle file, const system::Keeps& old) {
  if (int error = Injected(kKeepOwner); error > 0) return error;
  return Native().keepOwner(file, old);
}

int KeepGroup(system::Handle file, const system::Keeps& old) {
  if (int error = Injected(kKeepGroup); error > 0) return error;
  return Native().keepGroup(file, old);
}

int KeepAttributes(system::Handle file, const system::PathChar* old) {
  if (int error = Injected(kKeepAttributes); error > 0) return error;
  return Native().keepAttributes(file, old);
}

int SyncFolder(const system::PathChar* path) {
  int error = Injected(kSyncFolder);
  if (error <= 0) error = Native().syncFolder(path);
  TracePath(kSyncFolder, path, error);
  return error;
}

int LockFile(system::Handle file) {
  if (int error = Injected(kLockFile); error > 0) return error;
  return Native().lockFile(file);
}

int ListFolder(const system::PathChar* path, void (*each)(const system::PathChar*, void*), void* context) {
  if (int error = Injected(kListFolder); error > 0) return error;
  return Native().listFolder(path, each, context);
}

int KeepMode(system::Handle file, const system::Keeps& old) {
  if (int error = Injected(kKeepMode); error > 0) return error;
  return Native().keepMode(file, old);
}

int FinalName(const system::PathChar* path, system::Path& name) {
  if (int error = Injected(kFinalName); error > 0) return error;
  return Native().finalName(path, name);
}

int LockFolder(system::Handle& lock) {
  int error = Injected(kLockFolder);
  if (error <= 0) error = Native().lockFolder(lock);
  if (std::FILE* out = gSeam->trace) std::fprintf(out, "lock-folder = %d\n", error);
  return error;
}

constexpr system::Table kSeam = {
    Open,     CreateNew, Read,           Write,     Facts,      FactsAt,  MayWrite,
    Position, Sync,      Rename,         Remove,    Close,      KeepOwner, KeepGroup,
    KeepMode, KeepAttributes, FinalName, LockFolder, SyncFolder, LockFile, ListFolder,
};

}  // namespace

Outcome Next(Op op) {
  Seam& seam = Configured();
  if (!Hits(seam.operation, static_cast<int>(op))) return {};
  if (seam.signal != 0) {
    std::raise(seam.signal);
    return {};
  }
  if (seam.operation.kind == kShort) {
    if (op == Op::kRead) return {kShortRead, op, kCauseShortRead};
    if (op == Op::kWrite) return {kShortWrite, op, kCauseShortWrite};
    return SystemFailure(ErrorNamed("EIO"), op);
  }
  return SystemFailure(seam.operation.kind, op);
}

unsigned LockPatienceSeconds() {
  const char* setting = std::getenv("ZELTO_FAULT_LOCK_SECONDS");
  return setting != nullptr ? static_cast<unsigned>(std::strtoul(setting, nullptr, 10)) : 60;
}

void Report() {
  const char* file = std::getenv("ZELTO_FAULT_COUNT");
  if (file == nullptr) return;
  const Seam& seam = Configured();
  if (std::FILE* out = std::fopen(file, "w")) {
    std::fprintf(out, "%ld\n", seam.operation.used);
    for (int call = 0; call < kCallCount; ++call) std::fprintf(out, "%s %ld\n", kCallNames[call], seam.calls[call]);
    std::fclose(out);
  }
}

}  // namespace zelto::platform::fault

namespace zelto::platform::system {

const Table& Calls() { return fault::kSeam; }

}  // namespace zelto::platform::system
