#include "platform/fault.hpp"

#ifdef ZELTO_FAULT_INJECTION

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zelto::platform::fault {
namespace {

// ZELTO_FAULT="N:KIND" makes file operation N (counted from 1) fail. KIND is
// an errno name, or "short" for a read that finds the file ended and a write
// that the disk takes only in part. "N:KIND:OP" counts only operations of
// one kind (open, create, read, write, eof, close, delete), so that
// "1:ENOENT:delete" stops a run at its clean-up with every work file kept.
// KIND "SIGINT", "SIGTERM" or "SIGHUP" sends the run that signal just before
// operation N, as a sysop's key or a shutdown would at that moment.
// ZELTO_FAULT_COUNT=FILE writes the number of operations counted to FILE
// when the run ends.
long gTarget = -1;
int gKind = 0;  // errno, or -1 for "short"
int gOnly = 0;  // count only this Op, or 0 for all
int gSignal = 0;  // the signal to raise at operation N, or 0
long gCount = 0;
bool gConfigured = false;

int OpByName(const char* name) {
  static constexpr const char* kOps[] = {"", "open", "create", "read", "write", "eof", "close", "delete"};
  for (int i = 1; i < 8; ++i)
    if (std::strcmp(kOps[i], name) == 0) return i;
  return 0;
}

int ErrnoByName(const char* name) {
  struct Entry {
    const char* name;
    int value;
  };
  static constexpr Entry kNames[] = {
      {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"ENOSPC", ENOSPC},
      {"EIO", EIO},       {"EROFS", EROFS},   {"ENOTDIR", ENOTDIR}, {"EBADF", EBADF},
      {"ENXIO", ENXIO},   {"EPERM", EPERM},
  };
  if (std::strcmp(name, "short") == 0) return -1;
  for (const Entry& entry : kNames)
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  return EIO;
}

void Configure() {
  gConfigured = true;
  const char* setting = std::getenv("ZELTO_FAULT");
  if (setting == nullptr) return;
  char* rest = nullptr;
  gTarget = std::strtol(setting, &rest, 10);
  gKind = EIO;
  if (rest == nullptr || *rest != ':') return;
  char kind[32] = {};
  const char* op = std::strchr(rest + 1, ':');
  std::size_t length = op != nullptr ? static_cast<std::size_t>(op - rest - 1) : std::strlen(rest + 1);
  std::memcpy(kind, rest + 1, length < sizeof kind - 1 ? length : sizeof kind - 1);
  constexpr struct {
    const char* name;
    int number;
  } kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& signal : kSignals)
    if (std::strcmp(signal.name, kind) == 0) gSignal = signal.number;
  gKind = ErrnoByName(kind);
  if (op != nullptr) gOnly = OpByName(op + 1);
}

}  // namespace

Outcome Next(Op op) {
  if (!gConfigured) Configure();
  if (gOnly != 0 && static_cast<int>(op) != gOnly) return {};
  if (++gCount != gTarget) return {};
  if (gSignal != 0) {
    ::raise(gSignal);
    return {};
  }
  if (gKind == -1) {
    if (op == Op::kRead) return {kShortRead, op, kCauseShortRead};
    if (op == Op::kWrite) return {kShortWrite, op, kCauseShortWrite};
    return {kGeneralFailure, op, EIO};
  }
  return SystemFailure(gKind, op);
}

void Report() {
  const char* file = std::getenv("ZELTO_FAULT_COUNT");
  if (file == nullptr) return;
  if (std::FILE* out = std::fopen(file, "w")) {
    std::fprintf(out, "%ld\n", gCount);
    std::fclose(out);
  }
}

}  // namespace zelto::platform::fault

#endif
