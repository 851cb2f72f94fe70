// The Windows table of system calls. Each entry is one Windows call, or the
// few that Windows needs for one of the table's steps; none decides anything
// of the run's. An error is GetLastError() as it came.
#include "platform/system.hpp"

#include <cstring>

#include "platform/cp437.hpp"

#ifdef ZELTO_COVERAGE
// gcc's coverage runtime: writes the counts of the process so far.
extern "C" void __gcov_dump(void);
#endif

namespace zelto::platform::system {
namespace {

// The BBS keeps its own files open while the run reads them, and callers
// read the bulletins: every other program may go on reading, writing and
// deleting what the run has open. A bulletin written aside is removed by its
// name while the run still has it open, after a break.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most that one ReadFile or WriteFile is asked for: its length is a DWORD.
constexpr std::size_t kLargestPiece = 0x40000000;

int LastError() { return static_cast<int>(::GetLastError()); }

// Every handle the run opens stays its own: a program it might start never
// inherits one.
HANDLE OpenWide(const wchar_t* path, DWORD access, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, kShareAll, nullptr, disposition, flags, nullptr);
}

int Opened(HANDLE handle, Handle& file) {
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = handle;
  return 0;
}

// Windows refuses a read-only file to a writer, whoever asks; a file server
// that lets it through all the same is held to it here.
int OpenRecords(const PathChar* path, Handle& file) {
  HANDLE records =
      OpenWide(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (records == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(records, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::CloseHandle(records);
    return ERROR_ACCESS_DENIED;
  }
  file = records;
  return 0;
}

// A bulletin written where it is, as it is: cut to its new length only
// when its new bytes are all there (truncate).
int OpenRewrite(const PathChar* path, Handle& file) {
  return Opened(OpenWide(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL), file);
}

int FactsOf(Handle file, Facts& facts);

int OpenOnly(const PathChar* path, Access access, Handle& file) {
  switch (access) {
    case Access::kRead:
      return Opened(OpenWide(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN),
                    file);
    case Access::kRecords: return OpenRecords(path, file);
    case Access::kRewrite: return OpenRewrite(path, file);
  }
  return ERROR_INVALID_PARAMETER;
}

int Open(const PathChar* path, Access access, Handle& file, Facts& facts) {
  if (int error = OpenOnly(path, access, file)) return error;
  if (int error = FactsOf(file, facts)) {
    ::CloseHandle(file);
    return error;
  }
  return 0;
}

// A bulletin that replaces another looks as the old one did in a listing:
// archived, hidden, a system file, left out of the index. A reparse point
// at the name is never followed.
int CreateNew(const PathChar* path, const Readers* like, Handle& file) {
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (like != nullptr) {
    attributes = like->attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  }
  return Opened(OpenWide(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT),
                file);
}

// The last access time an aside is made with: what tells it for zelto's
// beside its name (1999-12-31 23:59:59.1234567, in 100 ns since 1601).
constexpr ULONGLONG kAsideMark = 125911583991234567ULL;

// Locked and marked as soon as it is made.
int CreateAside(const PathChar* path, const Readers* like, Handle& file) {
  if (int error = CreateNew(path, like, file)) return error;
  OVERLAPPED at{};
  FILETIME mark{static_cast<DWORD>(kAsideMark & 0xFFFFFFFF), static_cast<DWORD>(kAsideMark >> 32)};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) ||
      !::SetFileTime(file, nullptr, &mark, nullptr)) {
    const int error = LastError();
    ::CloseHandle(file);
    (void)::DeleteFileW(path);
    return error;
  }
  return 0;
}

// The bulletin it has become is read now, as far as its listing shows.
int UnmarkAside(Handle file, unsigned) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return ::SetFileTime(file, nullptr, &now, nullptr) ? 0 : LastError();
}

int Truncate(Handle file, std::uint64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return LastError();
  return 0;
}

int Seek(Handle file, std::uint64_t at) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(at);
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? 0 : LastError();
}

DWORD Piece(std::size_t length) { return static_cast<DWORD>(length > kLargestPiece ? kLargestPiece : length); }

// A pipe whose writers are gone has ended, as has a file read past its end.
int Read(Handle file, void* bytes, std::size_t length, std::size_t& got) {
  DWORD done = 0;
  if (!::ReadFile(file, bytes, Piece(length), &done, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) return static_cast<int>(error);
    done = 0;
  }
  got = done;
  return 0;
}

int Write(Handle file, const void* bytes, std::size_t length, std::size_t& put) {
  DWORD done = 0;
  if (!::WriteFile(file, bytes, Piece(length), &done, nullptr)) return LastError();
  put = done;
  return 0;
}

// A file on a disk is known by its volume and index; a pipe, the console or
// a device has no identity and no size, and nothing to ask for them. A
// standard stream that is a disk file may not tell its volume and index
// (wine's, for one): it is a file of unknown identity, written and read like
// any other.
int FactsOf(Handle file, Facts& facts) {
  facts = Facts{};
  switch (::GetFileType(file)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: facts.kind = Kind::kStream; return 0;
    default: return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info)) {
    facts.identity = {true, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    facts.readers = {info.dwFileAttributes};
    facts.markedAside = info.ftLastAccessTime.dwLowDateTime == static_cast<DWORD>(kAsideMark & 0xFFFFFFFF) &&
                        info.ftLastAccessTime.dwHighDateTime == static_cast<DWORD>(kAsideMark >> 32);
    facts.links = info.nNumberOfLinks;
    facts.link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      facts.kind = Kind::kFolder;
      return 0;
    }
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return LastError();
  facts.kind = Kind::kRegular;
  facts.size = static_cast<std::uint64_t>(size.QuadPart);
  return 0;
}

// Only attributes are asked for: nobody's sharing can refuse that, and a
// folder opens as well as a file.
int FactsAt(const PathChar* path, Follow follow, Facts& facts) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (follow == Follow::kNo) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE file = OpenWide(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  int error = FactsOf(file, facts);
  ::CloseHandle(file);
  return error;
}

// The bulletin opened as the run would replace it. Read-only is the
// sysop's word, whoever the run is and whatever lets it open the file for
// writing all the same (an administrator, a file server). One open in a
// program that lets others write it but not take its name (a door showing
// it to a caller), or in a folder that lets the run write but not delete,
// is written where it is.
// A folder is refused by the system itself.
int MayWrite(const PathChar* path, bool, bool& mayReplace) {
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return ERROR_ACCESS_DENIED;
  HANDLE file = OpenWide(path, GENERIC_WRITE | DELETE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  mayReplace = file != INVALID_HANDLE_VALUE;
  if (!mayReplace) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return static_cast<int>(error);
    file = OpenWide(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return LastError();
  }
  ::CloseHandle(file);
  return 0;
}

// DeleteFileW refuses a folder and a read-only file; the folder's own
// permission is asked by opening the entry for deletion, and let go at once.
int MayRemove(const PathChar* path) {
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ERROR_ACCESS_DENIED;
  HANDLE file = OpenWide(path, DELETE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  ::CloseHandle(file);
  return 0;
}

int Position(Handle file, std::uint64_t& at) {
  LARGE_INTEGER none{};
  LARGE_INTEGER here{};
  if (!::SetFilePointerEx(file, none, &here, FILE_CURRENT)) return LastError();
  at = here.QuadPart > 0 ? static_cast<std::uint64_t>(here.QuadPart) : 0;
  return 0;
}

int Sync(Handle file) { return ::FlushFileBuffers(file) ? 0 : LastError(); }

// Written through: the new name is on disk when the call returns.
int Rename(const PathChar* from, const PathChar* to) {
  return ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : LastError();
}

int Remove(const PathChar* path) { return ::DeleteFileW(path) ? 0 : LastError(); }

int Close(Handle file) { return ::CloseHandle(file) ? 0 : LastError(); }

// A Windows file has no owner or mode to hand on: what a listing shows of the
// old bulletin, its attributes, the new one took when it was made.
int SetOwner(Handle, const Readers&) { return 0; }

int SetMode(Handle, const Readers&) { return 0; }
int SetGroup(Handle, const Readers&) { return 0; }
int CopyAttributes(Handle, const PathChar*) { return 0; }

std::size_t Length(const PathChar* path) {
  std::size_t length = 0;
  while (path[length] != L'\0') ++length;
  return length;
}

// The final name of the file that the reparse point at `path` leads to.
int ReadLink(const PathChar* path, Path& target) {
  HANDLE file = OpenWide(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const DWORD length = ::GetFinalPathNameByHandleW(file, target.text, static_cast<DWORD>(kPathMax),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (length > 0 && length < kPathMax) return 0;
  return length == 0 ? static_cast<int>(error) : ERROR_FILENAME_EXCED_RANGE;
}

// "Global\zelto-folder-VVVVVVVV-HHHHHHHHLLLLLLLL": the volume and the index
// of the folder, so that every name of the folder (a drive letter, a share,
// a link) meets the same lock, in every session of the machine.
void LockName(const Identity& folder, const wchar_t* space, wchar_t (&name)[64]) {
  wchar_t* out = name;
  for (const wchar_t* c = space; *c != L'\0'; ++c) *out++ = *c;
  for (const wchar_t* c = L"\\zelto-folder-"; *c != L'\0'; ++c) *out++ = *c;
  auto hex = [&out](DWORD value) {
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = L"0123456789ABCDEF"[(value >> shift) & 0xF];
  };
  hex(folder.volume);
  *out++ = L'-';
  hex(folder.indexHigh);
  hex(folder.indexLow);
  *out = L'\0';
}

// A named mutex stands for the folder: no file of the run's own appears
// among the BBS's, and Windows gives the mutex up when the run's thread
// ends, however it ends; until then a later wait of the same thread takes
// it again at once. The mutex is no file: it is made either way.
int LockFolder(const Identity& folder, bool, Handle& lock) {
  if (!folder.known) return ERROR_INVALID_PARAMETER;
  wchar_t name[64];
  LockName(folder, L"Global", name);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    // Only an administrator may make a name for every session; a sysop's
    // own account locks within its session.
    LockName(folder, L"Local", name);
    mutex = ::CreateMutexW(nullptr, FALSE, name);
  }
  if (mutex == nullptr) return LastError();
  // A run that ended without letting go (killed) leaves the mutex
  // abandoned, and the wait takes it all the same. The wait does not wait:
  // the shared code asks again, and says that it waits.
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const DWORD error = waited == WAIT_TIMEOUT ? DWORD{ERROR_LOCK_VIOLATION} : ::GetLastError();
    ::CloseHandle(mutex);
    return static_cast<int>(error);
  }
  lock = mutex;
  return 0;
}

// Windows puts a folder's entries on disk with the file a write-through
// move brings there (Rename): nothing is left to do for the folder.
int SyncFolder(const PathChar*) { return 0; }

int LockFile(Handle file) {
  OVERLAPPED at{};
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) ? 0 : LastError();
}

int Pause(unsigned milliseconds) {
  ::Sleep(milliseconds);
  return 0;
}

int ListFolder(const PathChar* path, void (*each)(const PathChar* name, void* context), void* context) {
  Path pattern;
  const std::size_t length = Length(path);
  if (length + 3 >= kPathMax) return ERROR_FILENAME_EXCED_RANGE;
  std::memcpy(pattern.text, path, length * sizeof(PathChar));
  std::memcpy(pattern.text + length, L"\\*", 3 * sizeof(PathChar));
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(pattern.text, &found);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  do each(found.cFileName, context);
  while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
}

// The process: its start, its breaks and its end.

// The status Windows itself gives a console program ended by its console:
// STATUS_CONTROL_C_EXIT.
constexpr UINT kEndedByConsole = 0xC000013A;

// The lock a break waits for; made once, when the process starts its run.
CRITICAL_SECTION gHold;
bool gStarted = false;
HANDLE gRunThread = nullptr;
DWORD gRunThreadId = 0;
Events gEvents;

int StartProcess(bool (&streamOpen)[3]) {
  // A drive with no disk or a failing one reports its error to the run,
  // which fails with its number, instead of asking the sysop in a window
  // that nobody sees at night.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Standard streams that a scheduler left closed give the run no handle.
  for (int number = 0; number < 3; ++number) {
    const HANDLE handle = StandardStream(number);
    streamOpen[number] = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  return 0;
}

// Windows handles a console's events on a thread of its own while the run
// goes on: the handler waits for what Defer holds back, then stops the
// run's thread where it is, for good, and hands the event on. The run's
// own thread never goes on.
BOOL WINAPI OnControl(DWORD event) {
  ::EnterCriticalSection(&gHold);
  if (gRunThread != nullptr) ::SuspendThread(gRunThread);
  gEvents.end({event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT, false, static_cast<int>(event)});
  return TRUE;
}

// Ctrl-C and Ctrl-Break, and the console window closed, a log-off or a
// shutdown. A process started with Ctrl-C turned off (as a new process
// group is) keeps it off. Windows has no stop key.
int WatchEvents(const Events& events) {
  gEvents = events;
  if (gStarted) return 0;
  ::InitializeCriticalSection(&gHold);
  gStarted = true;
  gRunThreadId = ::GetCurrentThreadId();
  gRunThread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, gRunThreadId);
  return ::SetConsoleCtrlHandler(OnControl, TRUE) ? 0 : LastError();
}

// The lock counts its holders, so that a deferral inside another is let go
// only with the outer one.
int Defer(DeferredSignals&) {
  if (gStarted) ::EnterCriticalSection(&gHold);
  return 0;
}

int Allow(const DeferredSignals&) {
  if (gStarted) ::LeaveCriticalSection(&gHold);
  return 0;
}

// The run holds nothing that needs flushing: every file it wrote is whole
// on disk or abandoned already. An end that comes on the break handler's
// thread terminates the process at once: the run's thread, stopped there,
// may hold what an orderly exit would wait for.
[[noreturn]] int EndProcess(int status) {
#ifdef ZELTO_COVERAGE
  // The coverage build writes its counts on the way out, which ExitProcess
  // skips.
  __gcov_dump();
#endif
  if (gStarted && ::GetCurrentThreadId() != gRunThreadId)
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  ::ExitProcess(static_cast<UINT>(status));
}

// The console's own end of a program: the status Windows gives it.
[[noreturn]] int EndByEvent(const Event&) { EndProcess(static_cast<int>(kEndedByConsole)); }

int ProcessNumber(std::uint64_t& number) {
  number = ::GetCurrentProcessId();
  return 0;
}

// The console: the run's window, written in UTF-16 whatever its code page.

// The console of the run's window, even when standard output is
// redirected; a run without one (a scheduled task, a service) has none.
int ConsoleOpen(Handle& console, ConsoleAtStart& before) {
  HANDLE opened = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(opened, &info)) {
    const int error = LastError();
    ::CloseHandle(opened);
    return error;
  }
  console = opened;
  before.attributes = info.wAttributes;
  return 0;
}

int PutAll(Handle console, const wchar_t* text, DWORD length) {
  while (length > 0) {
    DWORD done = 0;
    if (!::WriteConsoleW(console, text, length, &done, nullptr)) return LastError();
    if (done == 0) return ERROR_WRITE_FAULT;
    text += done;
    length -= done;
  }
  return 0;
}

// Code page 437 shown as such, whatever the console's code page.
int ConsoleWrite(Handle console, const unsigned char* glyphs, std::size_t length) {
  wchar_t out[256];
  DWORD used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    out[used++] = static_cast<wchar_t>(cp437::ToUnicode(glyphs[i]));
    if (used < sizeof out / sizeof out[0]) continue;
    if (int error = PutAll(console, out, used)) return error;
    used = 0;
  }
  return PutAll(console, out, used);
}

int ConsoleLineEnd(Handle console) { return PutAll(console, L"\r\n", 2); }

// Every console call here is on the screen as it returns.
int ConsoleFlush(Handle) { return 0; }

// The PC's attribute byte is the console's own: blue, green, red and
// intensity in the low four bits, the background in the high four.
int ConsoleAttribute(Handle console, std::uint8_t attribute) {
  return ::SetConsoleTextAttribute(console, attribute) ? 0 : LastError();
}

int ConsoleOwnAttributes(Handle console, const ConsoleAtStart& before) {
  return ::SetConsoleTextAttribute(console, before.attributes) ? 0 : LastError();
}

// Row 1 is the top of the window, and the window at the top of the buffer.
int ConsoleClear(Handle console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return LastError();
  int error = 0;
  auto note = [&error](BOOL made) {
    if (!made && error == 0) error = LastError();
  };
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  note(::FillConsoleOutputCharacterW(console, L' ', cells, {0, 0}, &done));
  note(::FillConsoleOutputAttribute(console, info.wAttributes, cells, {0, 0}, &done));
  SMALL_RECT window = {0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
  note(::SetConsoleWindowInfo(console, TRUE, &window));
  note(::SetConsoleCursorPosition(console, {0, 0}));
  return error;
}

int ConsolePlace(Handle console, int column, int row) {
  const COORD place = {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  return ::SetConsoleCursorPosition(console, place) ? 0 : LastError();
}

// A console as wide as the PC's screen has moved the cursor to the next row
// by itself when a row was filled; a wider one goes on in the same row.
int ConsoleWrapped(Handle console, bool& wrapped) {
  wrapped = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return LastError();
  wrapped = info.dwCursorPosition.X == 0;
  return 0;
}

// Windows echoes no "^C" of its own.
int ConsoleEchoed(Handle, bool& echoed) {
  echoed = false;
  return 0;
}

// A standard stream that is a console handle writes to the run's console:
// a process has one console at most.
int ConsoleShows(Handle stream, bool& shows) {
  DWORD mode = 0;
  shows = ::GetConsoleMode(stream, &mode) != 0;
  return shows ? 0 : LastError();
}

// What the words of a failure look up. A file opened only to look, as every
// other program's sharing lets it: what Windows refuses is then refused by
// the permissions.
int Allows(const PathChar* path, Right right) {
  DWORD access = GENERIC_READ;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (right == Right::kWrite) access = GENERIC_WRITE;
  if (right == Right::kMakeFileIn) {
    access = FILE_ADD_FILE;
    flags |= FILE_FLAG_BACKUP_SEMANTICS;
  }
  HANDLE file = OpenWide(path, access, OPEN_EXISTING, flags);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  ::CloseHandle(file);
  return 0;
}

// The account as its logon names it.
int AccountOf(Account& account) {
  constexpr DWORD kRoom = sizeof account.name / sizeof account.name[0];
  account.number = 0;
  const DWORD length = ::GetEnvironmentVariableW(L"USERNAME", account.name, kRoom);
  if (length == 0) return LastError();
  if (length >= kRoom) return ERROR_INSUFFICIENT_BUFFER;
  return 0;
}

int CurrentFolder(Path& folder) {
  const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(kPathMax), folder.text);
  if (length == 0) return LastError();
  return length < kPathMax ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

// A drive letter names a root folder: "Q:\".
int FindDrive(const PathChar* drive, bool& there) {
  const wchar_t root[] = {drive[0], L':', L'\\', L'\0'};
  there = ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
  return 0;
}

int ConsolePage(Handle file, unsigned& page) {
  DWORD mode = 0;
  if (!::GetConsoleMode(file, &mode)) return LastError();
  page = ::GetConsoleOutputCP();
  return 0;
}

// The words are UTF-8, through UTF-16 into the code page.
int InCodePage(unsigned page, const char* words, std::size_t length, char* shown, std::size_t room, std::size_t& made) {
  wchar_t wide[1024];
  if (length > 1024) return ERROR_INSUFFICIENT_BUFFER;
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, words, static_cast<int>(length), wide, 1024);
  if (units <= 0) return LastError();
  const int fits = static_cast<int>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room);
  const int bytes = ::WideCharToMultiByte(page, 0, wide, units, shown, fits, nullptr, nullptr);
  if (bytes <= 0) return LastError();
  made = static_cast<std::size_t>(bytes);
  return 0;
}

}  // namespace

const Table kNative = {
    .open = Open,
    .createNew = CreateNew,
    .read = Read,
    .write = Write,
    .facts = FactsOf,
    .factsAt = FactsAt,
    .mayWrite = MayWrite,
    .mayRemove = MayRemove,
    .position = Position,
    .sync = Sync,
    .rename = Rename,
    .remove = Remove,
    .close = Close,
    .setOwner = SetOwner,
    .setGroup = SetGroup,
    .setMode = SetMode,
    .copyAttributes = CopyAttributes,
    .readLink = ReadLink,
    .lockFolder = LockFolder,
    .syncFolder = SyncFolder,
    .lockFile = LockFile,
    .listFolder = ListFolder,
    .createAside = CreateAside,
    .unmarkAside = UnmarkAside,
    .truncate = Truncate,
    .seek = Seek,
    .startProcess = StartProcess,
    .watchEvents = WatchEvents,
    .defer = Defer,
    .allow = Allow,
    .endByEvent = EndByEvent,
    .processNumber = ProcessNumber,
    .pause = Pause,
    .endProcess = EndProcess,
    .consoleOpen = ConsoleOpen,
    .consoleWrite = ConsoleWrite,
    .consoleFlush = ConsoleFlush,
    .consoleLineEnd = ConsoleLineEnd,
    .consoleAttribute = ConsoleAttribute,
    .consoleOwnAttributes = ConsoleOwnAttributes,
    .consoleClear = ConsoleClear,
    .consolePlace = ConsolePlace,
    .consoleWrapped = ConsoleWrapped,
    .consoleEchoed = ConsoleEchoed,
    .consoleShows = ConsoleShows,
    .allows = Allows,
    .account = AccountOf,
    .currentFolder = CurrentFolder,
    .findDrive = FindDrive,
    .consolePage = ConsolePage,
    .inCodePage = InCodePage,
};

// Windows never interrupts a call to run a handler: a break is handled on a
// thread of its own.
bool IsInterrupted(int) { return false; }
bool AlreadyExists(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
bool Missing(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
bool Refused(int error) { return error == ERROR_ACCESS_DENIED; }
bool Busy(int error) { return error == ERROR_LOCK_VIOLATION; }
// The checks before a bulletin is written aside find what would refuse its
// move (mayWrite): a refused move is a failure of its own.
bool RenameRefused(int) { return false; }
const int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const int kBadHandle = ERROR_INVALID_HANDLE;
const int kDiskFull = ERROR_DISK_FULL;

Handle StandardStream(int number) {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (number < 0 || number > 2) return INVALID_HANDLE_VALUE;
  return ::GetStdHandle(kStreams[number]);
}

const PathChar* const kDescriptorFolders[] = {nullptr};
const std::size_t kDescriptorFolderCount = 0;

// Windows gives a program no handles by number.
const int kGivenHandles = 0;
bool GivenHandle(int, Handle&) { return false; }

// The attributes a replaced bulletin hands on are given at its creation.
bool SameReaders(const Readers&, const Readers&) { return true; }

bool ToPath(const char* configured, Path& path) {
  std::size_t length = 0;
  for (; configured[length] != '\0'; ++length) {
    if (length + 1 >= kPathMax) return false;
    // Every glyph of code page 437 lies in the first plane of Unicode, one
    // UTF-16 unit each; the backslash, the colon and the slash stay as they are.
    path.text[length] = static_cast<wchar_t>(cp437::ToUnicode(static_cast<unsigned char>(configured[length])));
  }
  path.text[length] = L'\0';
  return true;
}

// A drive ("C:") ends a folder part as a separator does: "C:name" is a name
// in the current folder of drive C.
std::size_t FolderLength(const PathChar* path) {
  std::size_t folder = 0;
  for (std::size_t i = 0; path[i] != L'\0'; ++i)
    if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') folder = i + 1;
  return folder;
}

bool IsSeparator(PathChar c) { return c == L'\\' || c == L'/'; }

bool EndsDrive(const PathChar* path, std::size_t end) { return end > 0 && path[end - 1] == L':'; }

// Windows says "path not found" for a missing folder on the way, and "the
// directory name is invalid" for a file where a folder should be.
bool FolderOnTheWay(int error) { return error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY; }

}  // namespace zelto::platform::system
