#include "platform/record_file.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/decimal.hpp"
#include "platform/fault.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/guard.hpp"
#include "platform/posix/mapping.hpp"
#include "platform/posix/signals.hpp"
#include "platform/process.hpp"

namespace zelto::platform {
namespace {

// A bulletin written aside: the name it has while it is written, and the name
// it takes when it is complete. Both bulletins can be under way at once at
// most, the plain one closed before the ANSI one is made.
constexpr std::size_t kPathMax = PATH_MAX;
struct Aside {
  std::atomic<bool> pending{false};  // the file at `path` is ours and unfinished
  char path[kPathMax];
  char final[kPathMax];
};
Aside gAside[2] = {};

// The name a file written through `path` finally has: symbolic links at its
// last component are followed, so that a bulletin kept as a link to a file
// elsewhere is replaced where that file lives and the link stays. The name
// need not exist. False with `error` set when the links cannot be followed.
bool FinalName(const char* path, char (&name)[kPathMax], int& error) {
  std::size_t length = std::strlen(path);
  if (length >= kPathMax) {
    error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(name, path, length + 1);
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(name, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    if (hops == 40) {
      error = ELOOP;
      return false;
    }
    char target[kPathMax];
    ssize_t got = ::readlink(name, target, sizeof target - 1);
    if (got < 0) {
      error = errno;
      return false;
    }
    auto targetLength = static_cast<std::size_t>(got);
    target[targetLength] = '\0';
    // A relative target is relative to the folder of the link.
    const char* slash = std::strrchr(name, '/');
    std::size_t folder = target[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - name) + 1;
    if (folder + targetLength >= kPathMax) {
      error = ENAMETOOLONG;
      return false;
    }
    std::memcpy(name + folder, target, targetLength + 1);
  }
}

// "folder/.name.zelto-PID-N" beside "folder/name": hidden from file lists,
// and telling whose it is should a run be killed outright and leave it.
bool AsideName(const char* final, unsigned attempt, char (&name)[kPathMax]) {
  const char* slash = std::strrchr(final, '/');
  std::size_t folder = slash == nullptr ? 0 : static_cast<std::size_t>(slash - final) + 1;
  const char* base = final + folder;
  std::size_t baseLength = std::strlen(base);
  if (baseLength > 200) baseLength = 200;  // room for the suffix within a name's 255 bytes
  char suffix[48];
  char* out = suffix;
  for (const char* c = ".zelto-"; *c != '\0'; ++c) *out++ = *c;
  out = PutDecimal(out, static_cast<unsigned long>(::getpid()));
  *out++ = '-';
  out = PutDecimal(out, attempt);
  auto suffixLength = static_cast<std::size_t>(out - suffix);
  if (folder + 1 + baseLength + suffixLength >= kPathMax) return false;
  std::memcpy(name, final, folder);
  name[folder] = '.';
  std::memcpy(name + folder + 1, base, baseLength);
  std::memcpy(name + folder + 1 + baseLength, suffix, suffixLength);
  name[folder + 1 + baseLength + suffixLength] = '\0';
  return true;
}

Outcome Forbidden(int cause) { return {kAccessDenied, Op::kCreate, cause}; }

}  // namespace

RecordFile::~RecordFile() {
  if (open_ && !standard_) ::close(fd_);
  Unregister(this);
}

Outcome RecordFile::NotOpen(Op op) { return {kNotOpen, op, EBADF}; }

Outcome RecordFile::Attached(int fd, bool writing) {
  fd_ = fd;
  open_ = true;
  writing_ = writing;
  failed_ = false;
  begin_ = end_ = 0;
  held_.store(0);
  Op op = writing ? Op::kCreate : Op::kOpen;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    Forget();
    return SystemFailure(error, op);
  }
  regular_ = S_ISREG(info.st_mode);
  streaming_ = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
  mapped_ = !writing && mapWanted_ && regular_ && !standard_ ? mapping::Of(fd_, info) : nullptr;
  if (writing) Register(this);
  return Outcome::Ok();
}

Outcome RecordFile::Create(const char* path, std::size_t recordLength, Replace how) {
  if (open_) return {kAccessDenied, Op::kCreate, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kCreate)) return injected;
  recordLength_ = recordLength;
  position_ = 0;
  standard_ = path[0] == '\0';
  if (standard_) {
    if (!process::StandardStreamOpen(1)) return {kNotOpen, Op::kCreate, kCauseStreamClosed};
    // Standard output sent to the user file would write it all the same.
    struct stat info {};
    if (::fstat(1, &info) == 0)
      if (int cause = guard::Forbidden(info, how == Replace::kWhole)) return Forbidden(cause);
    return Attached(1, true);
  }
  if (how == Replace::kWhole) return CreateWhole(path);
  if (int cause = guard::ForbiddenName(path)) return Forbidden(cause);
  // Whatever has the name goes, a planted link included, and the work file
  // is made anew where no link can lead the writes elsewhere.
  if (::unlink(path) != 0 && errno != ENOENT) return SystemFailure(errno, Op::kCreate, path);
  int fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return SystemFailure(errno, Op::kCreate, path);
  guard::NoteWorkFile(fd);
  return Attached(fd, true);
}

Outcome RecordFile::CreateWhole(const char* path) {
  int slot = gAside[0].pending.load() ? 1 : 0;
  Aside& aside = gAside[slot];
  int error = 0;
  if (!FinalName(path, aside.final, error)) return SystemFailure(error, Op::kCreate, path);
  struct stat old {};
  bool exists = ::stat(aside.final, &old) == 0;
  if (!exists && errno != ENOENT) return SystemFailure(errno, Op::kCreate, aside.final);
  if (exists) {
    if (int cause = guard::Forbidden(old, true)) return Forbidden(cause);
    if (!S_ISREG(old.st_mode)) return PutInPlace(aside.final);
    // Written aside or not, a bulletin that the run may not write stays as
    // it is: its protection is the sysop's word.
    if (::faccessat(AT_FDCWD, aside.final, W_OK, AT_EACCESS) != 0)
      return SystemFailure(errno, Op::kCreate, aside.final);
  }
  int fd = -1;
  {
    // A signal between the making of the file and its noting would leave it.
    signals::Hold hold;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      if (!AsideName(aside.final, attempt, aside.path)) {
        errno = ENAMETOOLONG;
        break;
      }
      // A new file gets the usual mode of a new file; one that replaces
      // another gets its mode below, and nobody else may open it before.
      fd = OpenFile(aside.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    error = errno;
    if (fd >= 0) aside.pending.store(true);
  }
  if (fd < 0) {
    // A folder where the run may not make a file, but the bulletin in it is
    // the run's to write: written in place, as before.
    if (exists && (error == EACCES || error == EPERM)) return PutInPlace(aside.final);
    return SystemFailure(error, Op::kCreate, aside.final);
  }
  aside_ = slot + 1;
  if (exists) {
    // The owner first: a change of owner clears the set-id bits of the mode.
    // The run may not be allowed to give the file away; it keeps the mode.
    (void)::fchown(fd, old.st_uid, old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  return Attached(fd, true);
}

// The bulletin written where it is, truncated first.
Outcome RecordFile::PutInPlace(const char* path) {
  int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return SystemFailure(errno, Op::kCreate, path);
  return Attached(fd, true);
}

Outcome RecordFile::Open(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kOpen, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kOpen)) return injected;
  recordLength_ = recordLength;
  standard_ = path[0] == '\0';
  if (standard_) {
    if (!process::StandardStreamOpen(0)) return {kNotOpen, Op::kOpen, kCauseStreamClosed};
    if (keepStream_) {  // go on with the stream and its read-ahead
      fd_ = 0;
      open_ = true;
      writing_ = false;
      return Outcome::Ok();
    }
    off_t here = ::lseek(0, 0, SEEK_CUR);
    if (Outcome outcome = Attached(0, false)) return outcome;
    position_ = here > 0 ? static_cast<std::uint64_t>(here) : 0;
    return Outcome::Ok();
  }
  position_ = 0;
  int fd = OpenFile(path, OpenForRecordsFlags(path));
  if (fd < 0) return SystemFailure(errno, Op::kOpen, path);
  if (Outcome outcome = Attached(fd, false)) return outcome;
  if (streaming_) {
    // Holding a FIFO for reading and writing would make the run its own
    // writer, waiting for itself for ever; read it as a reader only, so
    // that it ends when its writers are done.
    int reader = OpenFile(path, O_RDONLY);
    int error = errno;
    ::close(fd_);
    fd_ = reader;
    if (reader < 0) {
      open_ = false;
      return SystemFailure(error, Op::kOpen, path);
    }
  }
  return Outcome::Ok();
}

void RecordFile::Protect() const {
  if (open_) guard::Protect(fd_);
}

Outcome RecordFile::Fill(std::size_t wanted) {
  if (begin_ > 0) {
    std::memmove(data(), data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted) {
    ssize_t got = ::read(fd_, data() + end_, capacity() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SystemFailure(errno, Op::kRead);
    if (got == 0) break;
    end_ += static_cast<std::size_t>(got);
  }
  if (end_ < wanted) return {kShortRead, Op::kRead, kCauseShortRead};
  return Outcome::Ok();
}

Outcome RecordFile::ReadInPlace(const unsigned char*& record) {
  if (!open_ || writing_) return NotOpen(Op::kRead);
  if (Outcome injected = fault::Next(Op::kRead)) return injected;
  return mapped_ != nullptr ? ReadFromMapping(record, true) : ReadBuffered(record);
}

Outcome RecordFile::Skip() {
  if (!open_ || writing_) return NotOpen(Op::kRead);
  if (Outcome injected = fault::Next(Op::kRead)) return injected;
  const unsigned char* record = nullptr;
  return mapped_ != nullptr ? ReadFromMapping(record, false) : ReadBuffered(record);
}

Outcome RecordFile::ReadBuffered(const unsigned char*& record) {
  if (end_ - begin_ < recordLength_)
    if (Outcome outcome = Fill(recordLength_)) return outcome;
  record = data() + begin_;
  begin_ += recordLength_;
  position_ += recordLength_;
  return Outcome::Ok();
}

Outcome RecordFile::ReadFromMapping(const unsigned char*& record, bool looking) {
  const std::uint64_t end = position_ + recordLength_;
  if (end > mapping::Length()) {
    // Past what was mapped: the file has grown since, or it ends inside
    // this record.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return SystemFailure(errno, Op::kRead);
    size_ = static_cast<std::uint64_t>(info.st_size);
    if (end > size_) return {kShortRead, Op::kRead, kCauseShortRead};
    mapped_ = mapping::Of(fd_, info);
    if (mapped_ == nullptr) {
      // Read on from here as an unmapped file is read.
      if (::lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0) return SystemFailure(errno, Op::kRead);
      return ReadBuffered(record);
    }
  }
  record = mapped_ + position_;
  // The read itself, so that a page that has vanished fails this read: the
  // bytes the caller looks at are touched now, or, for a record nobody looks
  // at, every page of the file up to its end that was not touched before.
  if (looking)
    for (std::size_t offset : lookedAt_) static_cast<void>(*static_cast<const volatile unsigned char*>(record + offset));
  else
    mapping::Touch(end);
  if (mapping::Lost()) return LostPage();
  // The bytes looked at asked of the memory some records ahead: the file is
  // far larger than any cache, and a record is looked at only once a pass.
  constexpr std::uint64_t kAhead = 16;
  if (looking && end + kAhead * recordLength_ <= mapping::Length())
    for (std::size_t offset : lookedAt_) __builtin_prefetch(record + kAhead * recordLength_ + offset);
  position_ = end;
  return Outcome::Ok();
}

// A page of the mapping has vanished: the file is shorter now than when it
// was mapped, cut by another process, or else the disk could not read it.
Outcome RecordFile::LostPage() const {
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && static_cast<std::uint64_t>(info.st_size) < mapping::Length())
    return {kShortRead, Op::kRead, kCauseShortRead};
  return {kGeneralFailure, Op::kRead, EIO};
}

Outcome RecordFile::WriteOut(const unsigned char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(fd_, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      return put < 0 ? SystemFailure(errno, Op::kWrite) : Outcome{kShortWrite, Op::kWrite, kCauseShortWrite};
    }
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
  return Outcome::Ok();
}

Outcome RecordFile::Flush() {
  if (held_.load() == 0) return Outcome::Ok();
  // A regular file takes a buffer at once, so the signals wait for it; a
  // pipe may take its time, and a break must still end the run.
  if (regular_) {
    signals::Hold hold;
    return WriteHeld();
  }
  return WriteHeld();
}

Outcome RecordFile::AtEnd(bool& atEnd) {
  if (!open_ || writing_) return NotOpen(Op::kEndOfFile);
  if (Outcome injected = fault::Next(Op::kEndOfFile)) return injected;
  // A record read in place whose page vanished after the read.
  if (mapped_ != nullptr && mapping::Lost()) return LostPage();
  if (streaming_) {
    // A pipe has no size to compare with: it is at its end when nothing
    // more can be read from it, its writers gone.
    if (end_ > begin_) {
      atEnd = false;
      return Outcome::Ok();
    }
    Outcome outcome = Fill(1);
    if (outcome && outcome.number != kShortRead) return {outcome.number, Op::kEndOfFile, outcome.cause};
    atEnd = static_cast<bool>(outcome);
    return Outcome::Ok();
  }
  if (position_ >= size_) {
    // Only a file that grew since the last look can have more; ask again.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return SystemFailure(errno, Op::kEndOfFile);
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    // Cut short under records already read in place: the last of them may
    // have read as zeros past the new end, with no page to vanish.
    if (mapped_ != nullptr && size_ < position_) return {kShortRead, Op::kRead, kCauseShortRead};
  }
  atEnd = position_ >= size_;
  return Outcome::Ok();
}

Outcome RecordFile::Release() {
  if (aside_ != 0) {
    // The new bulletin on disk before it takes the old one's place, so that
    // a crash leaves one or the other whole.
    int synced;
    do {
      synced = ::fsync(fd_);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) {
      int error = errno;
      Forget();
      return SystemFailure(error, Op::kClose);
    }
  }
  int fd = fd_;
  int slot = aside_;
  aside_ = 0;
  Detach();
  // Linux has closed the descriptor even when close reports an error, so
  // it is never retried; the error itself still fails the run.
  int error = ::close(fd) != 0 && errno != EINTR ? errno : 0;
  if (slot != 0) {
    Aside& aside = gAside[slot - 1];
    if (error == 0 && ::rename(aside.path, aside.final) != 0) error = errno;
    if (error != 0) ::unlink(aside.path);
    aside.pending.store(false);
    if (error != 0) return SystemFailure(error, Op::kClose, aside.final);
  }
  if (error != 0) return SystemFailure(error, Op::kClose);
  return Outcome::Ok();
}

void RecordFile::Forget() {
  if (open_ && !standard_) ::close(fd_);
  if (aside_ != 0) {
    Aside& aside = gAside[aside_ - 1];
    ::unlink(aside.path);
    aside.pending.store(false);
    aside_ = 0;
  }
  Detach();
}

void RecordFile::DropEveryAside() {
  for (Aside& aside : gAside)
    if (aside.pending.exchange(false)) ::unlink(aside.path);
}

std::size_t RecordFile::WriteSome(int fd, const unsigned char* bytes, std::size_t length) {
  for (;;) {
    ssize_t put = ::write(fd, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    return put > 0 ? static_cast<std::size_t>(put) : 0;
  }
}

Outcome DeleteFile(const char* path) {
  if (Outcome injected = fault::Next(Op::kDelete)) return injected;
  if (int cause = guard::ForbiddenName(path)) return {kAccessDenied, Op::kDelete, cause};
  if (::unlink(path) != 0) return SystemFailure(errno, Op::kDelete, path);
  return Outcome::Ok();
}

}  // namespace zelto::platform
