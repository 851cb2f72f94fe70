/* The operation floor: the system calls of a whole zelto run, in the run's
 * order and at the run's sizes, with nothing computed between them. Run in a
 * BBS folder like zelto itself:
 *
 *   - the folder locked (flock), zelto.cfg read for the three paths;
 *   - the user file read four times through from its start with plain
 *     read(), in pieces of 256 KiB (zelto's user-file buffer): the census on
 *     the file's first opening, then each of the three extractions on a fresh
 *     opening made after its work file is created;
 *   - each extraction writing its work file of 41-byte records, one per user
 *     record after the first two, as zelto's record buffer fills (1,024
 *     records a write) between the reads of the user file; each ranking
 *     reading it back and writing its ranked file (45 bytes a place, at most
 *     1,024); the totals reading the three and writing "totalq.dat", the top
 *     fifteen reading that and writing "top15q.dat", the bulletin stage
 *     reading it back;
 *   - every work file made fresh: the old name unlinked, the file opened with
 *     O_CREAT|O_EXCL|O_NOFOLLOW;
 *   - each bulletin's folder listed for files written aside by a killed
 *     run, the bulletin written to a hidden file beside it, locked (flock),
 *     given the old one's owner and mode when it replaces one, fsync'd,
 *     renamed over it, and its folder fsync'd;
 *   - the eight work files deleted and the current folder fsync'd.
 *
 * The work files go through a buffer of zelto's record-file size, 41,984
 * bytes: read in pieces of that size, written in the most whole records that
 * fit it. Every opened file is fstat'd for its size, as zelto does, and a
 * file is read up to that size, with no read past its end. Nothing is mapped.
 * Exit status 1 with a message on the first failure. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecord = 1567, kMaxUsers = 1024, kUserPiece = 256 * 1024, kWorkBuffer = 41984 };
enum { kStat = 41, kRanked = 45, kTotal = 53, kTopPlaces = 15 };
/* The sizes of the two bulletins of a run. */
enum { kPlainBytes = 1762, kAnsiBytes = 2983 };

static const char* const kWorkFiles[] = {"ul.dat",       "call.dat",     "post.dat",   "ulqsort.dat",
                                         "calqsort.dat", "posqsort.dat", "totalq.dat", "top15q.dat"};
/* The user file's buffer and the work files' own, apart as in zelto, so that
 * the floor touches the same memory. */
static unsigned char gUserPiece[kUserPiece];
static unsigned char gWorkPiece[kWorkBuffer];

_Noreturn static void Die(const char* what) {
  perror(what);
  exit(1);
}

static void Close(int fd) {
  if (close(fd) != 0) Die("close");
}

/* Opens a file and gives its size through `length`. */
static int Open(const char* path, int flags, size_t* length) {
  int fd = open(path, flags, 0666);
  if (fd < 0) Die(path);
  struct stat info;
  if (fstat(fd, &info) != 0) Die(path);
  *length = (size_t)info.st_size;
  return fd;
}

/* Reads `wanted` bytes, or to the file's end if it is nearer, into `piece`
 * in reads of up to `size`; returns the bytes read. */
static size_t ReadUpTo(int fd, size_t wanted, unsigned char* piece, size_t size) {
  size_t total = 0;
  while (total < wanted) {
    ssize_t got = read(fd, piece, size);
    if (got < 0) Die("read");
    if (got == 0) break;
    total += (size_t)got;
  }
  return total;
}

static void ReadWork(int fd, size_t length) { ReadUpTo(fd, length, gWorkPiece, sizeof gWorkPiece); }

static void WriteAll(int fd, size_t length, size_t piece) {
  while (length > 0) {
    size_t part = length < piece ? length : piece;
    ssize_t put = write(fd, gWorkPiece, part);
    if (put <= 0) Die("write");
    length -= (size_t)put;
  }
}

/* `count` records of `size` bytes written as zelto's record buffer fills. */
static void WriteRecords(int fd, size_t count, size_t size) { WriteAll(fd, count * size, kWorkBuffer / size * size); }

static int CreateFresh(const char* path) {
  if (unlink(path) != 0 && errno != ENOENT) Die(path);
  size_t length;
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &length);
}

static void ReadFile(const char* path) {
  size_t length;
  int fd = Open(path, O_RDWR, &length);
  ReadWork(fd, length);
  Close(fd);
}

static void WriteFresh(const char* path, size_t count, size_t size) {
  int fd = CreateFresh(path);
  WriteRecords(fd, count, size);
  Close(fd);
}

/* Puts a folder's entries on disk. */
static void SyncFolder(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) Die(path);
  Close(fd);
}

/* Reads a folder's entries through, as a run looks for files left aside. */
static void ListFolder(const char* path) {
  DIR* folder = opendir(path);
  if (folder == NULL) Die(path);
  while (readdir(folder) != NULL) {
  }
  closedir(folder);
}

static void ReplaceWhole(const char* path, size_t length) {
  struct stat old;
  int exists = stat(path, &old) == 0;
  if (!exists && errno != ENOENT) Die(path);
  char aside[4096];
  const char* slash = strrchr(path, '/');
  int folder = slash == NULL ? 0 : (int)(slash - path) + 1;
  char holder[4096];
  snprintf(holder, sizeof holder, "%.*s", folder > 0 ? folder : 1, folder > 0 ? path : ".");
  ListFolder(holder);
  snprintf(aside, sizeof aside, "%.*s.%s.floor-%ld", folder, path, path + folder, (long)getpid());
  int fd = open(aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, exists ? 0600 : 0666);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) Die(aside);
  if (exists) {
    (void)fchown(fd, old.st_uid, old.st_gid);
    (void)fchmod(fd, old.st_mode & 07777);
  }
  WriteAll(fd, length, length);
  if (fsync(fd) != 0) Die("fsync");
  Close(fd);
  if (rename(aside, path) != 0) Die(path);
  SyncFolder(holder);
}

/* The three lines of zelto.cfg: each ends at CR, an LF after it dropped. */
static void ReadConfiguration(char lines[3][256]) {
  char text[1024];
  size_t length;
  int fd = Open("zelto.cfg", O_RDONLY, &length);
  ssize_t got = read(fd, text, sizeof text - 1);
  if (got < 0) Die("zelto.cfg");
  Close(fd);
  text[got] = '\0';
  const char* at = text;
  for (int line = 0; line < 3; ++line) {
    size_t part = strcspn(at, "\r\x1a");
    if (part > 255) part = 255;
    memcpy(lines[line], at, part);
    lines[line][part] = '\0';
    at += strcspn(at, "\r\x1a");
    if (*at == '\r') ++at;
    if (*at == '\n') ++at;
  }
}

/* One extraction: the user file read through in its pieces, a work-file
 * write each time 1,024 records of the users after the BBS's own two have
 * been read, the rest written at the end. */
static void Extract(int users, size_t length, int work) {
  const size_t perWrite = kWorkBuffer / kStat;
  size_t done = 0;
  size_t records = 0;
  size_t pending = 0;
  while (done < length) {
    size_t got = ReadUpTo(users, 1, gUserPiece, sizeof gUserPiece);
    if (got == 0) break;
    done += got;
    size_t now = done / kRecord > 2 ? done / kRecord - 2 : 0;
    pending += now - records;
    records = now;
    for (; pending >= perWrite; pending -= perWrite) WriteAll(work, perWrite * kStat, perWrite * kStat);
  }
  WriteAll(work, pending * kStat, pending * kStat);
}

int main(void) {
  int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || flock(folder, LOCK_EX) != 0) Die(".");
  char lines[3][256];
  ReadConfiguration(lines);
  const char* userFile = lines[0];

  size_t length;
  int users = Open(userFile, O_RDWR, &length);
  size_t records = ReadUpTo(users, length, gUserPiece, sizeof gUserPiece) / kRecord;
  size_t extracted = records > 2 ? records - 2 : 0;
  size_t ranked = extracted < kMaxUsers ? extracted : kMaxUsers;

  for (int pass = 0; pass < 3; ++pass) {
    int work = CreateFresh(kWorkFiles[pass]);
    Close(users);
    users = Open(userFile, O_RDWR, &length);
    Extract(users, length, work);
    Close(work);
  }
  Close(users);

  for (int ranking = 0; ranking < 3; ++ranking) {
    ReadFile(kWorkFiles[ranking]);
    WriteFresh(kWorkFiles[3 + ranking], ranked, kRanked);
  }

  int totals = CreateFresh("totalq.dat");
  int ranks[3];
  for (int ranking = 0; ranking < 3; ++ranking) {
    size_t rankedLength;
    ranks[ranking] = Open(kWorkFiles[3 + ranking], O_RDWR, &rankedLength);
    ReadWork(ranks[ranking], rankedLength);
  }
  WriteRecords(totals, ranked, kTotal);
  Close(totals);
  for (int ranking = 0; ranking < 3; ++ranking) Close(ranks[ranking]);

  size_t totalsLength;
  totals = Open("totalq.dat", O_RDWR, &totalsLength);
  int top = CreateFresh("top15q.dat");
  ReadWork(totals, totalsLength);
  Close(totals);
  WriteRecords(top, ranked < kTopPlaces ? ranked : kTopPlaces, kTotal);
  Close(top);

  ReadFile("top15q.dat");
  ReplaceWhole(lines[2], kPlainBytes);
  ReplaceWhole(lines[1], kAnsiBytes);

  for (size_t i = 0; i < sizeof kWorkFiles / sizeof kWorkFiles[0]; ++i)
    if (unlink(kWorkFiles[i]) != 0) Die(kWorkFiles[i]);
  SyncFolder(".");
  return 0;
}
