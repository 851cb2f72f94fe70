/* Measures the peak private memory of one run of a command, exactly.
 *
 *   peak_memory COMMAND [ARGUMENT...]
 *
 * Prints two numbers in kilobytes: the most anonymous memory the process
 * held at any moment (private pages: its data, heap and stack, and any page
 * of a private file mapping that it wrote), and the most page-table memory.
 * Pages of a file that it maps read-only are the page cache's, shared, and
 * not counted.
 *
 * The anonymous figure is "Anonymous:" of /proc/PID/smaps_rollup, which the
 * kernel counts page by page (the RssAnon of /proc/PID/status is a per-CPU
 * estimate, up to some dozens of pages off). The command runs under ptrace,
 * stopped at every system call and at its exit, before its memory is torn
 * down, and the figure is read at every stop. Between two stops a process's
 * anonymous memory can only grow (it shrinks only through munmap, mremap,
 * madvise, brk and the like, and there is no swap to push it out), so the
 * largest figure read is its peak. The page-table figure is VmPTE of
 * /proc/PID/status, read at the same stops.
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

/* The kilobytes on the line of /proc/PID/NAME that starts with `field`. */
static long Field(pid_t pid, const char* name, const char* field) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, name);
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  char line[256];
  long value = -1;
  size_t length = strlen(field);
  while (fgets(line, sizeof line, file) != NULL)
    if (strncmp(line, field, length) == 0) {
      value = strtol(line + length, NULL, 10);
      break;
    }
  fclose(file);
  return value;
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
  if (ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) != 0) {
    perror("peak_memory: ptrace");
    return 1;
  }
  long anonymous = 0, tables = 0;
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
      long now = Field(child, "smaps_rollup", "Anonymous:");
      long pte = Field(child, "status", "VmPTE:");
      if (now > anonymous) anonymous = now;
      if (pte > tables) tables = pte;
    } else if (stop != SIGTRAP) {
      deliver = stop;  /* a signal of the command's own */
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "peak_memory: %s failed (status %d)\n", argv[1], status);
    return 1;
  }
  printf("%ld %ld\n", anonymous, tables);
  return 0;
}
