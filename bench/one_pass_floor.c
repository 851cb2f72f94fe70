/* The one-pass floor: the least any program can do for the job. It reads the
 * user file once, in 256 KB reads, takes the name and the three counters of
 * every user record after the BBS's own two, and keeps the best 1,024 of
 * each category: no work files, no bulletins, no console.
 *
 *   one_pass_floor USERFILE
 *
 * Prints the best value of each category, so that nothing of the work can
 * be left out by the compiler. Exit status 1 when the file cannot be read. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kRecord = 1567, kName = 37, kUploads = 409, kCalls = 427, kPosts = 429, kKept = 1024 };
enum { kChunk = 256 * 1024 };

struct Entry {
  int64_t key; /* value, then the later record first among equals */
  unsigned char name[kName];
};

/* A heap whose top is the weakest entry kept. */
struct Best {
  struct Entry entries[kKept];
  size_t count;
};

static struct Best gBest[3];
static unsigned char gBuffer[kChunk + kRecord];

static void Sift(struct Best* best, size_t at) {
  for (;;) {
    size_t low = at;
    size_t left = 2 * at + 1;
    size_t right = left + 1;
    if (left < best->count && best->entries[left].key < best->entries[low].key) low = left;
    if (right < best->count && best->entries[right].key < best->entries[low].key) low = right;
    if (low == at) return;
    struct Entry swap = best->entries[at];
    best->entries[at] = best->entries[low];
    best->entries[low] = swap;
    at = low;
  }
}

static void Offer(struct Best* best, int64_t key, const unsigned char* name) {
  if (best->count < kKept) {
    size_t at = best->count++;
    best->entries[at].key = key;
    memcpy(best->entries[at].name, name, kName);
    while (at > 0 && best->entries[(at - 1) / 2].key > best->entries[at].key) {
      struct Entry swap = best->entries[at];
      best->entries[at] = best->entries[(at - 1) / 2];
      best->entries[(at - 1) / 2] = swap;
      at = (at - 1) / 2;
    }
  } else if (key > best->entries[0].key) {
    best->entries[0].key = key;
    memcpy(best->entries[0].name, name, kName);
    Sift(best, 0);
  }
}

static void Take(const unsigned char* record, int64_t order) {
  int32_t uploads = (int32_t)((uint32_t)record[kUploads] | (uint32_t)record[kUploads + 1] << 8 |
                              (uint32_t)record[kUploads + 2] << 16 | (uint32_t)record[kUploads + 3] << 24);
  unsigned calls = (unsigned)record[kCalls] | (unsigned)record[kCalls + 1] << 8;
  unsigned posts = (unsigned)record[kPosts] | (unsigned)record[kPosts + 1] << 8;
  /* A negative upload count never ranks. */
  if (uploads >= 0) Offer(&gBest[0], (int64_t)uploads << 32 | order, record);
  Offer(&gBest[1], (int64_t)calls << 32 | order, record);
  Offer(&gBest[2], (int64_t)posts << 32 | order, record);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: one_pass_floor USERFILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  size_t held = 0;
  int64_t order = 0;
  for (;;) {
    ssize_t got = read(fd, gBuffer + held, kChunk);
    if (got < 0) {
      perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    held += (size_t)got;
    size_t at = 0;
    for (; held - at >= kRecord; at += kRecord)
      if (++order > 2) Take(gBuffer + at, order);
    memmove(gBuffer, gBuffer + at, held - at);
    held -= at;
  }
  close(fd);
  for (int category = 0; category < 3; ++category) {
    int64_t top = 0;
    for (size_t i = 0; i < gBest[category].count; ++i)
      if (gBest[category].entries[i].key > top) top = gBest[category].entries[i].key;
    printf("%lld\n", (long long)(top >> 32));
  }
  return 0;
}
