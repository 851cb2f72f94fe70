#include "platform/fault.hpp"

#ifdef ZELTO_FAULT_INJECTION

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zelto::platform::fault {
namespace {

// ZELTO_FAULT="N:KIND" makes file operation N (counted from 1) fail. KIND is
// an errno name, or "short" for a read that finds the file ended and a write
// that the disk takes only in part. ZELTO_FAULT_COUNT=FILE writes the number
// of operations the run made to FILE when it ends.
long gTarget = -1;
int gKind = 0;  // errno, or -1 for "short"
long gCount = 0;
bool gConfigured = false;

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
  const char* spec = std::getenv("ZELTO_FAULT");
  if (spec == nullptr) return;
  char* rest = nullptr;
  gTarget = std::strtol(spec, &rest, 10);
  gKind = (rest != nullptr && *rest == ':') ? ErrnoByName(rest + 1) : EIO;
}

}  // namespace

int Next(Op op) {
  if (!gConfigured) Configure();
  if (++gCount != gTarget) return 0;
  if (gKind == -1) {
    if (op == Op::kRead) return kShortRead;
    if (op == Op::kWrite) return kShortWrite;
    return kGeneralFailure;
  }
  const char* path = nullptr;
  return MapErrno(gKind, path);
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
