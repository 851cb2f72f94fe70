// A disk that fills while the totals are made: the run stops at the user
// whose total met the full disk, and the progress counter shows that user,
// as a run writing record by record shows it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fixture.hpp"
#include "screen.hpp"
#include "support/scratch.hpp"
#include "transcript.hpp"

namespace zelto::terminal {
namespace {

TEST(FullDisk, TotalsStopAtTheUserWhoseTotalDidNotFit) {
  Workspace work;
  work.Users("users.dat", {"--random", "1000", "--seed", "8"});
  const std::string disk = work.At("disk");
  // zelto.cfg, three source and three ranked work files of 1000 users take
  // 67 pages of 4 KB; nine more leave "totalq.dat" room for 695 of its 1000
  // records and part of the 696th.
  zelto::testing::Disk small;
  if (std::string why = small.Mount(disk, "size=304k"); !why.empty()) GTEST_SKIP() << why;
  work.Write("disk/zelto.cfg", "../users.dat\r\nansi.txt\r\nplain.txt\r\n");

  Screen screen;
  ShowPrompt(screen);
  Launch launch = work.Zelto();
  launch.directory = disk;
  Session run(screen, launch);
  EXPECT_EQ(run.Wait(), 101);

  struct stat totals {};
  ASSERT_EQ(::stat((disk + "/totalq.dat").c_str(), &totals), 0);
  const long stoppedAt = static_cast<long>(totals.st_size) / 53 + 1;  // the record that did not fit whole
  ASSERT_LT(stoppedAt, 1000) << "the disk did not fill during the totals";
  const std::string progress = "Users: " + std::to_string(stoppedAt) + " \u2219 " + std::to_string(stoppedAt / 10) +
                               "." + std::to_string(stoppedAt % 10) + "%";
  // The report follows the progress text and wraps past column 80.
  EXPECT_EQ(screen.Row(11) + screen.Row(12),
            "Calculating Total Quality Points... " + progress + "Runtime error 101 at 000A:0104.")
      << screen.Dump();
}

}  // namespace
}  // namespace zelto::terminal
