/* Measures the peak memory of one run of a command, at every system call.
 *
 *   peak_memory COMMAND [ARGUMENT...]
 *
 * Prints three numbers in kilobytes: the most anonymous memory the process
 * held at any moment (private pages: its data, heap and stack, and any page
 * of a private file mapping that it wrote), the most resident memory, and
 * the most page-table memory.
 *
 * The anonymous figure is "Anonymous:" of /proc/PID/smaps_rollup, which the
 * kernel counts page by page (the RssAnon of /proc/PID/status is a per-CPU
 * estimate, up to some dozens of pages off). Pages of a file that the
 * process maps and only reads are the page cache's, shared, and not in it.
 *
 * The resident figure is "Rss:" of the same smaps_rollup: every page mapped
 * into the process, those anonymous pages and every file-backed one besides
 * (its program and libraries, and any page of a data file that it maps and
 * has touched), all counted whole, shared or not. It is what the
 * out-of-memory killer weighs the process by, so a command that maps a
 * large file weighs as much as the part of the file it has touched, though
 * none of it is private.
 *
 * The command runs under ptrace, stopped at every system call and at its
 * exit, before its memory is torn down, and both figures are read at every
 * stop, from one read of smaps_rollup. Between two stops a process's
 * anonymous memory can only grow (it shrinks only through munmap, mremap,
 * madvise, brk and the like, and there is no swap to push it out), so the
 * largest figure read is its peak. So can its resident memory, except that
 * the kernel may reclaim clean file pages under memory pressure; on a
 * machine with room to spare the largest figure read is that peak too. The
 * page-table figure is VmPTE of /proc/PID/status, read at the same stops.
 *
 * The command runs as stopwatch runs it: in a session of its own, standard
 * input and output on /dev/null. Exit status 1 when it fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

/* The kilobytes on the lines of /proc/PID/NAME that start with each of the
 * `count` names in `fields`, into `values` (-1 for any not found). */
static void Fields(pid_t pid, const char* name, size_t count, const char* const* fields, long* values) {
  for (size_t i = 0; i < count; ++i) values[i] = -1;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
  FILE* file = fopen(path, "r");
  if (file == NULL) return;
  char line[256];
  while (fgets(line, sizeof line, file) != NULL)
    for (size_t i = 0; i < count; ++i) {
      size_t length = strlen(fields[i]);
      if (values[i] < 0 && strncmp(line, fields[i], length) == 0) values[i] = strtol(line + length, NULL, 10);
    }
  fclose(file);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: peak_memory COMMAND [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) {
    perror("peak_memory: fork");
    return 1;
  }
  if (child == 0) {
    setsid();
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) _exit(126);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  /* Stopped by the exec itself. */
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    fprintf(stderr, "peak_memory: %s did not start\n", argv[1]);
    return 1;
  }
  if (ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) !=
      0) {
    perror("peak_memory: ptrace");
    return 1;
  }
  static const char* const kRollup[] = {"Rss:", "Anonymous:"};
  static const char* const kStatus[] = {"VmPTE:"};
  long resident = 0;
  long anonymous = 0;
  long tables = 0;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, NULL, (void*)(long)deliver) != 0) {
      perror("peak_memory: ptrace");
      return 1;
    }
    deliver = 0;
    if (waitpid(child, &status, 0) != child) {
      perror("peak_memory: waitpid");
      return 1;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    int stop = WSTOPSIG(status);
    int atExit = status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8);
    if (stop == (SIGTRAP | 0x80) || atExit) {
      long rollup[2];
      long pte;
      Fields(child, "smaps_rollup", 2, kRollup, rollup);
      Fields(child, "status", 1, kStatus, &pte);
      if (rollup[0] > resident) resident = rollup[0];
      if (rollup[1] > anonymous) anonymous = rollup[1];
      if (pte > tables) tables = pte;
    } else if (stop != SIGTRAP) {
      deliver = stop; /* a signal of the command's own */
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "peak_memory: %s failed (status %d)\n", argv[1], status);
    return 1;
  }
  printf("%ld %ld %ld\n", anonymous, resident, tables);
  return 0;
}
