/* Times one run of a command: the wall time from just before it is spawned to
 * just after it has been reaped, in nanoseconds, on standard output.
 *
 *   stopwatch COMMAND [ARGUMENT...]
 *
 * The command runs in a session of its own, so without a controlling
 * terminal (zelto then writes no console text, as under cron), with standard
 * input and output on /dev/null. Every command that bench/run compares is
 * started the same way, so the cost of starting a process is the same in
 * each figure. Exit status 1 when the command fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>

/* POSIX leaves the declaration to the program; glibc's headers may have one too. */
extern char** environ; /* NOLINT(readability-redundant-declaration) */

static long long Now(void) {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return (long long)at.tv_sec * 1000000000LL + at.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: stopwatch COMMAND [ARGUMENT...]\n");
    return 2;
  }
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  long long start = Now();
  pid_t child;
  int error = posix_spawnp(&child, argv[1], &actions, &attributes, argv + 1, environ);
  if (error != 0) {
    fprintf(stderr, "stopwatch: cannot start %s\n", argv[1]);
    return 1;
  }
  int status;
  if (waitpid(child, &status, 0) != child) {
    perror("stopwatch: waitpid");
    return 1;
  }
  long long took = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "stopwatch: %s failed (status %d)\n", argv[1], status);
    return 1;
  }
  printf("%lld\n", took);
  return 0;
}
