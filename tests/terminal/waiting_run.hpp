// A run that waits in its bulletin stage: both bulletins go into one named
// pipe of a single page that nobody reads, so the stage waits there after the
// second banner, its colour attribute still set, until a signal ends it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.hpp"
#include "screen.hpp"
#include "transcript.hpp"

namespace zelto::terminal {

class BulletinStageWait {
 public:
  explicit BulletinStageWait(const Workspace& work) {
    work.Users("users.dat", {"--random", "20", "--seed", "5"});
    EXPECT_EQ(::mkfifo(work.At("bulletins").c_str(), 0600), 0);
    reader_ = ::open(work.At("bulletins").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader_, 0);
    EXPECT_GE(::fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
    work.Config("users.dat", "bulletins", "bulletins");
  }
  ~BulletinStageWait() {
    if (reader_ >= 0) ::close(reader_);
  }
  BulletinStageWait(const BulletinStageWait&) = delete;
  BulletinStageWait& operator=(const BulletinStageWait&) = delete;

  // Whether the run waits there now, ready for `signal`.
  static bool Reached(Session& run, Screen& screen, int signal) {
    return run.Catches(signal) && screen.Cursor().row == 18 && screen.Row(16) == Centred(kContactLine) &&
           run.Sleeping();
  }

 private:
  int reader_ = -1;
};

}  // namespace zelto::terminal
