/*
 * Runs a program on a new pseudo-terminal and turns its output into a readable grid of cells. A
 * Session forks the program in its constructor; Wait() and PumpUntil() then repeat PumpOnce(),
 * which hands output to Screen::Feed(), and Reap(), which collects the exit status. Feed() passes
 * the bytes to libvterm, whose cells At() converts for Span(), Row() and Dump(). exited_ and
 * closed_ are tracked apart because output can still be waiting after the child has ended. The
 * Screen must outlive the Session, which holds a reference to it.
 */
#include "screen.hpp"

#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zelto::terminal {
namespace {

// U+2219 takes the three-byte branch: 0xE0 | 2, 0x80 | 8 and 0x80 | 0x19 give E2 88 99.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The default test comes first because libvterm marks a default colour with a flag beside its
// indexed or RGB form. kRgb lies above the 24 colour bits, so direct colour 0x000007 cannot be
// taken for palette index 7.
int ColourNumber(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kRgb | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

int CountPushedLine(int, const VTermScreenCell*, void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

// The slots go by position: the seventh is the one libvterm calls when a line leaves the top of
// the screen. Its user pointer is the &scrolled_ given in the constructor.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CountPushedLine, nullptr,
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Moves a descriptor above the standard three, so that putting the
// standard streams in place cannot overwrite it.
int Lift(int fd) {
  if (fd < 0) return fd;
  // Takes the lowest free number from 10 up and sets close-on-exec, so the started program does
  // not inherit it.
  int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return lifted;
}

}  // namespace

Screen::Screen() : vterm_(vterm_new(kRows, kColumns)) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  state_ = vterm_obtain_state(vterm_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &scrolled_);
  vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vterm_); }

void Screen::Feed(std::string_view bytes) {
  bytes_.append(bytes);
  // libvterm keeps its parser state between calls, so an escape sequence may be split across two
  // reads.
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

Cell Screen::At(int column, int row) const {
  VTermScreenCell raw{};
  // VTermPos is row first and counts from 0: column 1 of row 11 becomes {10, 0}.
  VTermPos pos{row - 1, column - 1};
  Cell cell;
  // A position off the screen gives a default Cell, whose glyph is empty rather than " ".
  if (vterm_screen_get_cell(screen_, pos, &raw) == 0) return cell;
  if (raw.chars[0] == 0) {
    cell.glyph.push_back(' ');
  } else {
    // A cell can hold a base character followed by combining marks; together they form one glyph.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) AppendUtf8(cell.glyph, raw.chars[i]);
  }
  cell.foreground = ColourNumber(raw.fg, true);
  cell.background = ColourNumber(raw.bg, false);
  cell.bold = raw.attrs.bold != 0;
  return cell;
}

std::string Screen::Span(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) text += At(column, row).glyph;
  return text;
}

std::string Screen::Row(int row) const {
  // Empty cells and written spaces both read as " ", so trailing spaces the program did write are
  // dropped too.
  std::string text = Span(row, 1, kColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

CursorPosition Screen::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.col + 1, pos.row + 1};
}

std::string Screen::Dump() const {
  std::ostringstream out;
  out << "screen (cursor at column " << Cursor().column << ", row " << Cursor().row << ", " << scrolled_
      << " rows scrolled off):\n";
  for (int row = 1; row <= kRows; ++row) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", row);
    out << number << Row(row) << "\n";
  }
  return out.str();
}

// Returns only once the program's exec has worked, and throws otherwise. The ready pipe closes on
// exec, so end of file means success; a failing child writes its step times 1000 plus errno, so
// 9002 is step 9 with errno 2.
Session::Session(Screen& screen, const Launch& launch)
    : screen_(screen), deadline_(std::chrono::steady_clock::now() + kHangGuard) {
  master_ = Lift(::posix_openpt(O_RDWR | O_NOCTTY));
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("posix_openpt");
  const char* name = ::ptsname(master_);
  if (name == nullptr) Fail("ptsname");
  // Copied because ptsname returns a buffer that a later call may overwrite.
  std::string slaveName = name;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ::ioctl(master_, TIOCSWINSZ, &size);

  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  for (const std::string& entry : launch.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) Fail("pipe2");
  ready[0] = Lift(ready[0]);
  ready[1] = Lift(ready[1]);
  int jobPid[2];
  if (::pipe2(jobPid, O_CLOEXEC) != 0) Fail("pipe2");

  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Leaves with _exit so that the test's own exit handlers and buffered output do not run a
    // second time in the child.
    auto die = [&ready](int step) {
      int code = step * 1000 + errno;
      [[maybe_unused]] const ssize_t told = ::write(ready[1], &code, sizeof code);
      ::_exit(127);
    };
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals and the signal mask survive execve, so both are reset to keep the test
    // runner's settings out of the program.
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    // Only a session leader without a controlling terminal can take one with TIOCSCTTY, so this
    // comes first.
    if (::setsid() < 0) die(1);
    int slave = Lift(::open(slaveName.c_str(), O_RDWR));
    if (slave < 0) die(2);
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) die(3);
    // The cooked line discipline of a fresh terminal, spelled out: echo,
    // control characters echoed as ^X, Ctrl-C a break, LF sent as CR LF.
    termios modes{};
    if (::tcgetattr(slave, &modes) != 0) die(4);
    modes.c_lflag |= ISIG | ICANON | ECHO | ECHOCTL | ECHOE | ECHOK | IEXTEN;
    modes.c_lflag &= ~static_cast<tcflag_t>(launch.clearedLocalModes);
    modes.c_oflag |= OPOST | ONLCR;
    modes.c_cc[VINTR] = 0x03;
    if (::tcsetattr(slave, TCSANOW, &modes) != 0) die(5);
    int input = launch.inputFromTerminal ? slave : Lift(::open("/dev/null", O_RDONLY));
    int output =
        launch.outputFile.empty() ? slave : Lift(::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (input < 0 || output < 0) die(6);
    // dup2 leaves close-on-exec off in the copies, so 0, 1 and 2 stay open in the program while
    // the lifted originals close.
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(slave, 2) < 0) die(7);
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) die(8);
    if (launch.asShellJob) {
      pid_t job = ::fork();
      if (job < 0) die(10);
      if (job == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        // The job's new group is still in the background here; without SIGTTOU ignored, this call
        // would stop the job.
        if (::tcsetpgrp(slave, ::getpid()) != 0) die(11);
        ::signal(SIGTTOU, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        die(9);
      }
      // The shell: it tells the job's pid, waits through the job's stops,
      // and ends as the job ended.
      ::close(ready[1]);
      ::close(slave);
      [[maybe_unused]] const ssize_t told = ::write(jobPid[1], &job, sizeof job);
      int status = 0;
      for (;;) {
        pid_t got = ::waitpid(job, &status, WUNTRACED);
        if (got < 0 && errno == EINTR) continue;
        if (got == job && WIFSTOPPED(status)) continue;
        break;
      }
      // Dies by the same signal, so that Reap() sees what it would see without the shell between:
      // SIGTERM gives 143 either way.
      if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    die(9);
  }
  ::close(ready[1]);
  ::close(jobPid[1]);
  program_ = pid_;
  int code = 0;
  ssize_t got;
  do got = ::read(ready[0], &code, sizeof code);
  while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  if (got > 0) {
    ::close(jobPid[0]);
    // The child is collected before the throw, since no destructor runs for an object whose
    // constructor fails.
    Reap(true);
    errno = code % 1000;
    Fail("starting " + launch.argv[0] + " failed at step " + std::to_string(code / 1000));
  }
  if (launch.asShellJob) {
    pid_t job = -1;
    do got = ::read(jobPid[0], &job, sizeof job);
    while (got < 0 && errno == EINTR);
    // Signals and /proc lookups must reach the job; pid_ stays the shell, the only process waitpid
    // can collect here.
    if (got == sizeof job) program_ = job;
  }
  ::close(jobPid[0]);
}

Session::~Session() {
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) ::close(master_);
}

// Not const: typing changes what the session's program reads and shows.
void Session::Type(std::string_view bytes) {  // NOLINT(readability-make-member-function-const)
  // The terminal may accept only part of the bytes, so the rest is retried; on an error other than
  // EINTR the remainder is dropped silently.
  while (!bytes.empty()) {
    ssize_t done = ::write(master_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

// Does nothing once the child is collected, as its pid may by then belong to another process.
// Without `block` it returns at once if the child still runs.
void Session::Reap(bool block) {
  if (exited_) return;
  int status = 0;
  pid_t got;
  do got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  exited_ = true;
  if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
}

// Reads what the master has, waiting at most `milliseconds`; returns
// whether anything came.
bool Session::PumpOnce(int milliseconds) {
  if (closed_) {
    // With nothing left to poll, sleeping keeps the callers' loops from spinning until the child
    // exits.
    if (!exited_) ::usleep(static_cast<useconds_t>(milliseconds) * 1000u);
    return false;
  }
  pollfd wait{master_, POLLIN, 0};
  int ready = ::poll(&wait, 1, milliseconds);
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got > 0) {
    screen_.Feed({buffer, static_cast<std::size_t>(got)});
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  closed_ = true;  // EIO: no process holds the terminal any more
  return false;
}

// `done` is tested before the end and the deadline, so a condition met by the last output still
// counts. Passing the deadline returns false but leaves the program running.
bool Session::PumpUntil(const std::function<bool()>& done) {
  for (;;) {
    if (done()) return true;
    if (exited_ && closed_) return false;
    if (std::chrono::steady_clock::now() > deadline_) return false;
    PumpOnce(20);
    Reap(false);
  }
}

bool Session::Catches(int signal) const {
  std::ifstream status("/proc/" + std::to_string(program_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // Bit 0 stands for signal 1, so SIGTERM, 15, is bit 14, mask 0x4000.
    return ((mask >> (signal - 1)) & 1u) != 0;
  }
  return false;
}

bool Session::Sleeping() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The last ')' ends the name even if the name itself contains one; the state letter stands two
  // characters further on.
  std::size_t name = line.rfind(')');  // the name may hold spaces
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// The deadline runs from construction, so time spent in PumpUntil() counts against it. After a
// kill, the output still waiting is fed in so that Dump() can show it.
int Session::Wait() {
  while (!(exited_ && closed_)) {
    if (std::chrono::steady_clock::now() > deadline_) {
      ::kill(pid_, SIGKILL);
      Reap(true);
      while (PumpOnce(0)) {
      }
      return kHung;
    }
    PumpOnce(20);
    Reap(false);
  }
  return status_;
}

}  // namespace zelto::terminal
