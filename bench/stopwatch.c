/* Times one run of a command: the wall time from just before it is spawned to
 * just after it has been reaped, in nanoseconds, on standard output.
 *
 *   stopwatch COMMAND [ARGUMENT...]
 *   stopwatch --pty COMMAND [ARGUMENT...]
 *
 * The command runs in a session of its own, so without a controlling
 * terminal (zelto then writes no console text, as under cron), with standard
 * input and output on /dev/null, and no other descriptor open but standard
 * error. Every command that bench/run compares is
 * started the same way, so the cost of starting a process is the same in
 * each figure. Exit status 1 when the command fails.
 *
 * With --pty, the same session has a pseudo-terminal of 80 x 25 for its
 * controlling terminal and its standard input, output and error, as a sysop
 * running zelto by hand has; stopwatch reads (and drops) everything written
 * to it, as a terminal would show it, until the command has exited and closed
 * it. The process is started the same way, so the difference from a plain
 * run is what the console costs. The reading, the terminal's own work, runs
 * on stopwatch's CPUs, or, with STOPWATCH_TERMINAL_CPU=N in the environment,
 * on CPU N once the command is started (as a terminal program runs beside
 * the run on another core). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
  int pty = argc > 2 && strcmp(argv[1], "--pty") == 0;
  if (pty) ++argv;
  int terminal = -1;
  int slave = -1;
  if (pty) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
      perror("stopwatch: posix_openpt");
      return 1;
    }
    struct winsize size = {.ws_row = 25, .ws_col = 80};
    if (ioctl(terminal, TIOCSWINSZ, &size) != 0) {
      perror("stopwatch: TIOCSWINSZ");
      return 1;
    }
    /* Held open until the command has it, so that reading the terminal ends
     * only when the command's side is closed. */
    slave = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    if (slave < 0) {
      perror("stopwatch: the pseudo-terminal");
      return 1;
    }
  }
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&actions);
  if (pty) {
    /* Opened in the new session without O_NOCTTY: its controlling terminal. */
    posix_spawn_file_actions_addopen(&actions, 0, ptsname(terminal), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  /* Nothing else that the caller left open: a run finds the same descriptors
   * whoever starts stopwatch (zelto looks at the ones it finds). */
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  long long start = Now();
  pid_t child;
  int error = posix_spawnp(&child, argv[1], &actions, &attributes, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    fprintf(stderr, "stopwatch: cannot start %s\n", argv[1]);
    return 1;
  }
  if (pty) {
    close(slave);
    const char* reader = getenv("STOPWATCH_TERMINAL_CPU");
    if (reader != NULL && *reader != '\0') {
      cpu_set_t cpus;
      CPU_ZERO(&cpus);
      size_t number = (size_t)strtoul(reader, NULL, 10);
      CPU_SET(number, &cpus);
      if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) perror("stopwatch: STOPWATCH_TERMINAL_CPU");
    }
    static char shown[65536];
    for (;;) {
      ssize_t got = read(terminal, shown, sizeof shown);
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      break; /* EIO: the command's side is closed */
    }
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
