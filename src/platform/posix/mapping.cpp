#include "platform/posix/mapping.hpp"

#include <csignal>
#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace zelto::platform::mapping {

// Replacing a vanished page by zeros needs an anonymous mapping; a system
// that does not offer one reads the file as before.
#ifdef MAP_ANONYMOUS
namespace {

const unsigned char* gBytes = nullptr;
std::uint64_t gLength = 0;
std::uint64_t gTouched = 0;  // the pages below it have been touched
struct stat gMapped {};  // the file as it was when mapped
volatile std::sig_atomic_t gLost = 0;
bool gGuarded = false;
std::uintptr_t gPage = 4096;

bool Same(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The modification and change times to the nanosecond: st_mtim and st_ctim
// everywhere but on macOS, which names them its own way.
#ifdef __APPLE__
const struct timespec& Modified(const struct stat& info) { return info.st_mtimespec; }
const struct timespec& Changed(const struct stat& info) { return info.st_ctimespec; }
#else
const struct timespec& Modified(const struct stat& info) { return info.st_mtim; }
const struct timespec& Changed(const struct stat& info) { return info.st_ctim; }
#endif

bool Unchanged(const struct stat& now) {
  return now.st_dev == gMapped.st_dev && now.st_ino == gMapped.st_ino && now.st_size == gMapped.st_size &&
         Same(Modified(now), Modified(gMapped)) && Same(Changed(now), Changed(gMapped));
}

// A page of the mapping that the kernel cannot give: from it to the end, the
// mapping is replaced by zeros, and the touch that failed is made again on
// them. Any other SIGBUS ends the run as it would without this handler.
void OnBusError(int number, siginfo_t* info, void*) {
  const auto* at = static_cast<const unsigned char*>(info->si_addr);
  if (info->si_code > 0 && gBytes != nullptr && at >= gBytes && at < gBytes + gLength) {
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(at) & ~(gPage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(gBytes + gLength);
    void* zeros = ::mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      gLost = 1;
      return;
    }
  }
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void Guard() {
  gPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  gGuarded = ::sigaction(SIGBUS, &action, nullptr) == 0;
}

}  // namespace

const unsigned char* Of(int fd, const struct stat& info) {
  if (gBytes != nullptr && gLost == 0 && Unchanged(info)) return gBytes;
  Reset();
  if (!S_ISREG(info.st_mode) || info.st_size <= 0) return nullptr;
  // Without the guard a vanished page would kill the run: then no mapping.
  if (!gGuarded) Guard();
  if (!gGuarded) return nullptr;
  const auto length = static_cast<std::uint64_t>(info.st_size);
  if (length > SIZE_MAX) return nullptr;
  void* bytes = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) return nullptr;
  gBytes = static_cast<const unsigned char*>(bytes);
  gLength = length;
  gMapped = info;
  return gBytes;
}

std::uint64_t Length() { return gLength; }

void Touch(std::uint64_t end) {
  // Every page is touched, whatever the system's page size: none is smaller.
  constexpr std::uint64_t kSmallestPage = 4096;
  for (; gTouched < end; gTouched += kSmallestPage)
    static_cast<void>(*static_cast<const volatile unsigned char*>(gBytes + gTouched));
}

bool Lost() { return gLost != 0; }

void Reset() {
  if (gBytes != nullptr) ::munmap(const_cast<unsigned char*>(gBytes), static_cast<std::size_t>(gLength));
  gBytes = nullptr;
  gLength = gTouched = 0;
  gLost = 0;
}

#else

const unsigned char* Of(int, const struct stat&) { return nullptr; }
std::uint64_t Length() { return 0; }
void Touch(std::uint64_t) {}
bool Lost() { return false; }
void Reset() {}

#endif

}  // namespace zelto::platform::mapping
