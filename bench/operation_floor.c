/* The operation floor: the file operations of a whole zelto run, in the run's
 * order, with nothing computed. Run in a BBS folder like zelto itself:
 *
 *   - the folder locked (flock), zelto.cfg read for the three paths;
 *   - the census and the three extraction passes, each reading the user file
 *     from its start, every pass after the census on a reopened file;
 *   - each extraction writing its work file of 41-byte records, one per user
 *     record after the first two; each ranking reading it back and writing
 *     its ranked file (45 bytes a place, at most 1,024); the totals reading
 *     the three and writing "totalq.dat", the top fifteen reading that and
 *     writing "top15q.dat", the bulletin stage reading it back;
 *   - every work file made fresh: the old name unlinked, the file opened with
 *     O_CREAT|O_EXCL|O_NOFOLLOW;
 *   - each bulletin written to a hidden file beside it, given the old one's
 *     owner and mode when it replaces one, fsync'd, and renamed over it;
 *   - the eight work files deleted.
 *
 * Every file is read and written in pieces of up to 256 KB, with plain
 * read() and write(). Exit status 1 with a message on the first failure. */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecord = 1567, kMaxUsers = 1024, kPiece = 256 * 1024 };
enum { kStat = 41, kRanked = 45, kTotal = 53, kTopFifteen = 15 * kTotal };
/* The sizes of the two bulletins of a run. */
enum { kPlainBytes = 1762, kAnsiBytes = 2983 };

static const char* const kWorkFiles[] = {"ul.dat",       "call.dat",     "post.dat",   "ulqsort.dat",
                                         "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"};
static unsigned char gPiece[kPiece];

_Noreturn static void Die(const char* what) {
  perror(what);
  exit(1);
}

static int Open(const char* path, int flags) {
  int fd = open(path, flags, 0666);
  if (fd < 0) Die(path);
  return fd;
}

static void Close(int fd) {
  if (close(fd) != 0) Die("close");
}

/* Reads the file to its end; returns its length. */
static size_t ReadAll(int fd) {
  size_t total = 0;
  for (;;) {
    ssize_t got = read(fd, gPiece, sizeof gPiece);
    if (got < 0) Die("read");
    if (got == 0) return total;
    total += (size_t)got;
  }
}

static void WriteAll(int fd, size_t length) {
  while (length > 0) {
    size_t piece = length < sizeof gPiece ? length : sizeof gPiece;
    ssize_t put = write(fd, gPiece, piece);
    if (put <= 0) Die("write");
    length -= (size_t)put;
  }
}

static int CreateFresh(const char* path) {
  if (unlink(path) != 0 && errno != ENOENT) Die(path);
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}

static size_t ReadFile(const char* path) {
  int fd = Open(path, O_RDWR);
  size_t length = ReadAll(fd);
  Close(fd);
  return length;
}

static void WriteFresh(const char* path, size_t length) {
  int fd = CreateFresh(path);
  WriteAll(fd, length);
  Close(fd);
}

static void ReplaceWhole(const char* path, size_t length) {
  struct stat old;
  int exists = stat(path, &old) == 0;
  if (!exists && errno != ENOENT) Die(path);
  char aside[4096];
  const char* slash = strrchr(path, '/');
  int folder = slash == NULL ? 0 : (int)(slash - path) + 1;
  snprintf(aside, sizeof aside, "%.*s.%s.floor-%ld", folder, path, path + folder, (long)getpid());
  int fd = open(aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, exists ? 0600 : 0666);
  if (fd < 0) Die(aside);
  if (exists) {
    (void)fchown(fd, old.st_uid, old.st_gid);
    (void)fchmod(fd, old.st_mode & 07777);
  }
  WriteAll(fd, length);
  if (fsync(fd) != 0) Die("fsync");
  Close(fd);
  if (rename(aside, path) != 0) Die(path);
}

/* The three lines of zelto.cfg: each ends at CR, an LF after it dropped. */
static void ReadConfiguration(char lines[3][256]) {
  char text[1024];
  int fd = Open("zelto.cfg", O_RDONLY);
  ssize_t got = read(fd, text, sizeof text - 1);
  if (got < 0) Die("zelto.cfg");
  Close(fd);
  text[got] = '\0';
  const char* at = text;
  for (int line = 0; line < 3; ++line) {
    size_t length = strcspn(at, "\r\x1a");
    if (length > 255) length = 255;
    memcpy(lines[line], at, length);
    lines[line][length] = '\0';
    at += strcspn(at, "\r\x1a");
    if (*at == '\r') ++at;
    if (*at == '\n') ++at;
  }
}

int main(void) {
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || flock(folder, LOCK_EX) != 0) Die(".");
  char lines[3][256];
  ReadConfiguration(lines);
  const char* userFile = lines[0];

  int users = Open(userFile, O_RDWR);
  struct stat info;
  if (fstat(users, &info) != 0) Die(userFile);
  size_t records = ReadAll(users) / kRecord;
  size_t extracted = records > 2 ? records - 2 : 0;
  size_t ranked = extracted < kMaxUsers ? extracted : kMaxUsers;

  for (int pass = 0; pass < 3; ++pass) {
    int work = CreateFresh(kWorkFiles[pass]);
    Close(users);
    users = Open(userFile, O_RDWR);
    ReadAll(users);
    WriteAll(work, extracted * kStat);
    Close(work);
  }
  Close(users);

  for (int ranking = 0; ranking < 3; ++ranking) {
    ReadFile(kWorkFiles[ranking]);
    WriteFresh(kWorkFiles[3 + ranking], ranked * kRanked);
  }

  int totals = CreateFresh("totalq.dat");
  int ranks[3];
  for (int ranking = 0; ranking < 3; ++ranking) {
    ranks[ranking] = Open(kWorkFiles[3 + ranking], O_RDWR);
    ReadAll(ranks[ranking]);
  }
  WriteAll(totals, ranked * kTotal);
  Close(totals);
  for (int ranking = 0; ranking < 3; ++ranking) Close(ranks[ranking]);

  totals = Open("totalq.dat", O_RDWR);
  int top = CreateFresh("top15q.dat");
  ReadAll(totals);
  Close(totals);
  WriteAll(top, kTopFifteen);
  Close(top);

  ReadFile("top15q.dat");
  ReplaceWhole(lines[2], kPlainBytes);
  ReplaceWhole(lines[1], kAnsiBytes);

  for (size_t i = 0; i < sizeof kWorkFiles / sizeof kWorkFiles[0]; ++i)
    if (unlink(kWorkFiles[i]) != 0) Die(kWorkFiles[i]);
  return 0;
}
