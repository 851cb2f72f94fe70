#include "platform/record_file.hpp"

#include <cstring>

#include "platform/fault.hpp"
#include "platform/process.hpp"
#include "platform/windows/breaks.hpp"
#include "platform/windows/guard.hpp"
#include "platform/windows/handles.hpp"

namespace zelto::platform {
namespace {

// A bulletin written aside: the name it has while it is written, and the name
// it takes when it is complete. Both bulletins can be under way at once at
// most, the plain one closed before the ANSI one is made.
struct Aside {
  std::atomic<bool> pending{false};  // the file at `path` is ours and unfinished
  wchar_t path[kWidePathMax];
  wchar_t final[kWidePathMax];
};
Aside gAside[2];

Outcome Forbidden(int cause) { return {kAccessDenied, Op::kCreate, cause}; }

Outcome LastFailure(Op op) { return SystemFailure(LastError(), op); }

// The name a bulletin finally has: one kept as a symbolic link to a file
// elsewhere is replaced where that file lives, and the link stays.
bool FinalName(const wchar_t* path, wchar_t (&name)[kWidePathMax]) {
  DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::memcpy(name, path, (std::wcslen(path) + 1) * sizeof(wchar_t));
    return true;
  }
  HANDLE target = OpenWide(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (target == INVALID_HANDLE_VALUE) return false;
  DWORD length = ::GetFinalPathNameByHandleW(target, name, kWidePathMax, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  DWORD error = ::GetLastError();
  ::CloseHandle(target);
  if (length > 0 && length < kWidePathMax) return true;
  ::SetLastError(length == 0 ? error : ERROR_FILENAME_EXCED_RANGE);
  return false;
}

// "folder\.name.zelto-PID-N" beside "folder\name", telling whose it is
// should a run be killed outright and leave it.
bool AsideName(const wchar_t* final, unsigned attempt, wchar_t (&name)[kWidePathMax]) {
  std::size_t folder = 0;
  for (std::size_t i = 0; final[i] != L'\0'; ++i)
    if (final[i] == L'\\' || final[i] == L'/' || final[i] == L':') folder = i + 1;
  const wchar_t* base = final + folder;
  std::size_t baseLength = std::wcslen(base);
  if (baseLength > 200) baseLength = 200;  // room for the suffix within a name's 255 characters
  wchar_t suffix[48];
  wchar_t* out = suffix;
  for (const wchar_t* c = L".zelto-"; *c != L'\0'; ++c) *out++ = *c;
  auto number = [&out](unsigned long value) {
    wchar_t digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) *out++ = digits[--count];
  };
  number(::GetCurrentProcessId());
  *out++ = L'-';
  number(attempt);
  auto suffixLength = static_cast<std::size_t>(out - suffix);
  if (folder + 1 + baseLength + suffixLength >= kWidePathMax) return false;
  std::memcpy(name, final, folder * sizeof(wchar_t));
  name[folder] = L'.';
  std::memcpy(name + folder + 1, base, baseLength * sizeof(wchar_t));
  std::memcpy(name + folder + 1 + baseLength, suffix, suffixLength * sizeof(wchar_t));
  name[folder + 1 + baseLength + suffixLength] = L'\0';
  return true;
}

// A disk file written where it is starts empty.
bool Truncated(HANDLE file) {
  return ::GetFileType(file) != FILE_TYPE_DISK || ::SetEndOfFile(file) != 0;
}

}  // namespace

RecordFile::~RecordFile() {
  if (open_ && !standard_) ::CloseHandle(Handle(fd_));
  Unregister(this);
}

Outcome RecordFile::NotOpen(Op op) { return {kNotOpen, op, ERROR_INVALID_HANDLE}; }

Outcome RecordFile::Attached(int fd, bool writing) {
  fd_ = fd;
  open_ = true;
  writing_ = writing;
  failed_ = false;
  begin_ = end_ = 0;
  held_.store(0);
  HANDLE file = Handle(fd_);
  DWORD type = ::GetFileType(file);
  regular_ = type == FILE_TYPE_DISK;
  streaming_ = type == FILE_TYPE_PIPE;
  size_ = 0;
  if (regular_) {
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file, &size)) {
      Outcome failure = LastFailure(writing ? Op::kCreate : Op::kOpen);
      Forget();
      return failure;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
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
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Standard output sent to the user file would write it all the same.
    if (int cause = guard::Forbidden(out, how == Replace::kWhole)) return Forbidden(cause);
    return Attached(Slot(out), true);
  }
  if (how == Replace::kWhole) return CreateWhole(path);
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return SystemFailure(ERROR_FILENAME_EXCED_RANGE, Op::kCreate);
  if (int cause = guard::ForbiddenName(wide)) return Forbidden(cause);
  // Whatever has the name goes, a planted link included (the link, never
  // what it leads to), and the work file is made anew.
  if (!::DeleteFileW(wide) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return LastFailure(Op::kCreate);
  HANDLE file = OpenWide(wide, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return LastFailure(Op::kCreate);
  guard::NoteWorkFile(file);
  return Attached(Slot(file), true);
}

Outcome RecordFile::CreateWhole(const char* path) {
  int slot = gAside[0].pending.load() ? 1 : 0;
  Aside& aside = gAside[slot];
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return SystemFailure(ERROR_FILENAME_EXCED_RANGE, Op::kCreate);
  if (!FinalName(wide, aside.final)) return LastFailure(Op::kCreate);
  // The bulletin there now, opened as the run would replace it. One that
  // the run may not write (read-only, or held open by a program that lets
  // nobody else write it) stays as it is and stops the run with 005.
  bool inPlace = false;
  HANDLE old = OpenWide(aside.final, GENERIC_WRITE | DELETE, OPEN_EXISTING);
  if (old == INVALID_HANDLE_VALUE && (::GetLastError() == ERROR_SHARING_VIOLATION || ::GetLastError() == ERROR_ACCESS_DENIED)) {
    // Open in a program that lets others write it but not take its name
    // (a door showing it to a caller), or in a folder that lets the run write
    // but not delete: written in place, as before.
    old = OpenWide(aside.final, GENERIC_WRITE, OPEN_EXISTING);
    inPlace = true;
  }
  bool exists = old != INVALID_HANDLE_VALUE;
  if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) return LastFailure(Op::kCreate);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (exists) {
    if (int cause = guard::Forbidden(old, true)) {
      ::CloseHandle(old);
      return Forbidden(cause);
    }
    // A device or a pipe is written as it is.
    if (inPlace || ::GetFileType(old) != FILE_TYPE_DISK) {
      if (!Truncated(old)) {
        Outcome failure = LastFailure(Op::kCreate);
        ::CloseHandle(old);
        return failure;
      }
      return Attached(Slot(old), true);
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(old, &info)) {
      Outcome failure = LastFailure(Op::kCreate);
      ::CloseHandle(old);
      return failure;
    }
    // Read-only is the sysop's word, whoever the run is and whatever lets
    // it open the file for writing all the same (an administrator, a file
    // server): the bulletin stays as it is.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::CloseHandle(old);
      return SystemFailure(ERROR_ACCESS_DENIED, Op::kCreate);
    }
    // The new bulletin looks as the old one did in a listing.
    attributes = info.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  {
    // A break between the making of the file and its noting would leave it.
    breaks::Hold hold;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
      if (!AsideName(aside.final, attempt, aside.path)) break;
      file = OpenWide(aside.path, GENERIC_WRITE, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT);
      error = ::GetLastError();
      if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (file != INVALID_HANDLE_VALUE) aside.pending.store(true);
  }
  if (file == INVALID_HANDLE_VALUE) {
    // A folder where the run may not make a file, but the bulletin in it is
    // the run's to write: written in place, as before.
    if (exists && error == ERROR_ACCESS_DENIED) {
      if (!Truncated(old)) {
        Outcome failure = LastFailure(Op::kCreate);
        ::CloseHandle(old);
        return failure;
      }
      return Attached(Slot(old), true);
    }
    if (exists) ::CloseHandle(old);
    return SystemFailure(static_cast<int>(error), Op::kCreate);
  }
  if (exists) ::CloseHandle(old);
  aside_ = slot + 1;
  return Attached(Slot(file), true);
}

Outcome RecordFile::Open(const char* path, std::size_t recordLength) {
  if (open_) return {kAccessDenied, Op::kOpen, kCauseAlreadyOpen};
  if (Outcome injected = fault::Next(Op::kOpen)) return injected;
  recordLength_ = recordLength;
  standard_ = path[0] == '\0';
  if (standard_) {
    if (!process::StandardStreamOpen(0)) return {kNotOpen, Op::kOpen, kCauseStreamClosed};
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (keepStream_) {  // go on with the stream and its read-ahead
      fd_ = Slot(in);
      open_ = true;
      writing_ = false;
      return Outcome::Ok();
    }
    LARGE_INTEGER here {};
    LARGE_INTEGER none {};
    bool placed = ::GetFileType(in) == FILE_TYPE_DISK && ::SetFilePointerEx(in, none, &here, FILE_CURRENT);
    if (Outcome outcome = Attached(Slot(in), false)) return outcome;
    position_ = placed && here.QuadPart > 0 ? static_cast<std::uint64_t>(here.QuadPart) : 0;
    return Outcome::Ok();
  }
  position_ = 0;
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return SystemFailure(ERROR_FILENAME_EXCED_RANGE, Op::kOpen);
  HANDLE file = OpenWide(wide, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) return LastFailure(Op::kOpen);
  // Windows refuses a read-only file to a writer, whoever asks; a file
  // server that lets it through all the same is held to it here.
  BY_HANDLE_FILE_INFORMATION info {};
  if (::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::CloseHandle(file);
    return SystemFailure(ERROR_ACCESS_DENIED, Op::kOpen);
  }
  return Attached(Slot(file), false);
}

void RecordFile::Protect() const {
  if (open_) guard::Protect(Handle(fd_));
}

Outcome RecordFile::Fill(std::size_t wanted) {
  if (begin_ > 0) {
    std::memmove(data(), data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted) {
    std::size_t room = capacity() - end_;
    DWORD got = 0;
    if (!::ReadFile(Handle(fd_), data() + end_, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room), &got,
                    nullptr)) {
      // A pipe whose writers are gone has ended.
      if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastFailure(Op::kRead);
    }
    if (got == 0) break;
    end_ += got;
  }
  if (end_ < wanted) return {kShortRead, Op::kRead, kCauseShortRead};
  return Outcome::Ok();
}

Outcome RecordFile::ReadInPlace(const unsigned char*& record) {
  if (!open_ || writing_) return NotOpen(Op::kRead);
  if (Outcome injected = fault::Next(Op::kRead)) return injected;
  if (end_ - begin_ < recordLength_)
    if (Outcome outcome = Fill(recordLength_)) return outcome;
  record = data() + begin_;
  begin_ += recordLength_;
  position_ += recordLength_;
  return Outcome::Ok();
}

// A record nobody looks at is read like any other here.
Outcome RecordFile::Skip() {
  const unsigned char* at = nullptr;
  return ReadInPlace(at);
}

Outcome RecordFile::WriteOut(const unsigned char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD put = 0;
    DWORD piece = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    if (!::WriteFile(Handle(fd_), bytes, piece, &put, nullptr)) {
      failed_ = true;
      return LastFailure(Op::kWrite);
    }
    if (put == 0) {
      failed_ = true;
      return {kShortWrite, Op::kWrite, kCauseShortWrite};
    }
    bytes += put;
    length -= put;
  }
  return Outcome::Ok();
}

Outcome RecordFile::Flush() {
  if (held_.load() == 0) return Outcome::Ok();
  // A file on a disk takes a buffer at once, so a break waits for it; a
  // pipe may take its time, and a break must still end the run.
  if (regular_) {
    breaks::Hold hold;
    return WriteHeld();
  }
  return WriteHeld();
}

Outcome RecordFile::AtEnd(bool& atEnd) {
  if (!open_ || writing_) return NotOpen(Op::kEndOfFile);
  if (Outcome injected = fault::Next(Op::kEndOfFile)) return injected;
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
  if (position_ >= size_ && regular_) {
    // Only a file that grew since the last look can have more; ask again.
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(Handle(fd_), &size)) return LastFailure(Op::kEndOfFile);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  atEnd = position_ >= size_;
  return Outcome::Ok();
}

Outcome RecordFile::Release() {
  // The new bulletin on disk before it takes the old one's place, so that
  // a crash leaves one or the other whole.
  if (aside_ != 0 && !::FlushFileBuffers(Handle(fd_))) {
    Outcome failure = LastFailure(Op::kClose);
    Forget();
    return failure;
  }
  HANDLE file = Handle(fd_);
  int slot = aside_;
  aside_ = 0;
  Detach();
  DWORD error = ::CloseHandle(file) ? ERROR_SUCCESS : ::GetLastError();
  if (slot != 0) {
    Aside& aside = gAside[slot - 1];
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(aside.path, aside.final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      error = ::GetLastError();
    if (error != ERROR_SUCCESS) ::DeleteFileW(aside.path);
    aside.pending.store(false);
  }
  if (error != ERROR_SUCCESS) return SystemFailure(static_cast<int>(error), Op::kClose);
  return Outcome::Ok();
}

void RecordFile::Forget() {
  if (open_ && !standard_) ::CloseHandle(Handle(fd_));
  if (aside_ != 0) {
    Aside& aside = gAside[aside_ - 1];
    ::DeleteFileW(aside.path);
    aside.pending.store(false);
    aside_ = 0;
  }
  Detach();
}

void RecordFile::DropEveryAside() {
  for (Aside& aside : gAside)
    // Its handle, still open in the stopped run, lets others delete it: the
    // name goes now, the file with the process.
    if (aside.pending.exchange(false)) ::DeleteFileW(aside.path);
}

std::size_t RecordFile::WriteSome(int fd, const unsigned char* bytes, std::size_t length) {
  DWORD put = 0;
  DWORD piece = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
  if (!::WriteFile(Handle(fd), bytes, piece, &put, nullptr)) return 0;
  return put;
}

Outcome DeleteFile(const char* path) {
  if (Outcome injected = fault::Next(Op::kDelete)) return injected;
  wchar_t wide[kWidePathMax];
  if (!WidePath(path, wide)) return SystemFailure(ERROR_FILENAME_EXCED_RANGE, Op::kDelete);
  if (int cause = guard::ForbiddenName(wide)) return {kAccessDenied, Op::kDelete, cause};
  if (!::DeleteFileW(wide)) return LastFailure(Op::kDelete);
  return Outcome::Ok();
}

}  // namespace zelto::platform
