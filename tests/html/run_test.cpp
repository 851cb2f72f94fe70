// zelto-html run whole: the page made from a bulletin, standard input and
// output, the old page's owner and mode kept, and every failure: the
// report, its words naming the file, the status, and yesterday's page left
// as it was, nothing else left in the folder. Then every file operation and
// every system call of a run made to fail in turn, through the failure seam
// (zelto-html-faulty): a run either makes tonight's page or stops with a
// report of zelto-html's own places, the page yesterday's or tonight's, whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

#include "support/process.hpp"
#include "support/scratch.hpp"

namespace zelto::testing {
namespace {

// Seeds page.html before a run. It has no <html lang="en"> line, which a made page starts with, so
// comparing against it tells whether the page was replaced.
const std::string kYesterday = "<!DOCTYPE html>\n<title>yesterday</title>\n";
// A small ANSI file with its SAUCE title: the same page from a name or
// from standard input.
std::string Art() {
  // The ^Z at the end closes the text before the SAUCE record. Before it come a bold yellow on
  // blue stretch, three box-drawing bytes of code page 437, a blinking word, a reset and a second
  // row of block glyphs.
  std::string art = "\x1b[2J\x1b[1;33;44m\xC9\xCD\xBB Top \x1b[5mBlink\x1b[0m\r\n\xB0\xB1\xB2\xDB\r\n\x1A";
  std::string sauce = "SAUCE00Tonight";
  // A SAUCE record is exactly 128 bytes and is found from the end of the file, so the padding has
  // to reach that length.
  sauce.resize(128, ' ');
  // Byte 104 counts comment lines. Left as the padding space, 0x20, it would claim 32 of them.
  sauce[104] = 0;
  return art + sauce;
}

// The run works inside the folder, so the names in the arguments are relative and turn up in the
// error words just as given.
Ending Html(const fs::path& folder, std::vector<std::string> arguments, const std::string& program = ZELTO_HTML) {
  Launch launch(program, folder);
  launch.arguments = std::move(arguments);
  return Spawn(launch);
}

TEST(HtmlRun, MakesThePageAndSaysNothing) {
  Scratch run("html-run");
  WriteFile(run / "b.ans", Art());
  WriteFile(run / "page.html", kYesterday);
  Ending ending = Html(run.path(), {"b.ans", "page.html"});
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(ending.err, "");
  const std::string page = ReadFile(run / "page.html");
  // With position 0, rfind can match only at the very start, which makes this a test of the
  // prefix.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(page.find("<title>Tonight</title>"), std::string::npos);
  // The trailing space belongs to the match because the blinking, and with it a new span, starts
  // only at the next character.
  EXPECT_NE(page.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Top "), std::string::npos);  // ╔═╗ as text
  EXPECT_EQ(ReadFile(run / "b.ans"), Art());
  // The exact listing also proves that no temporary file stays behind after a complete run.
  EXPECT_EQ(Listing(run.path()), (std::vector<std::string>{"b.ans", "page.html"}));
}

// The run with names makes the reference page, and the run through the streams must print the same
// bytes. The titles agree because Art() carries its own in the SAUCE record; without one, the
// title would come from the file name.
TEST(HtmlRun, StandardInputAndOutputGiveTheSamePage) {
  Scratch run("html-streams");
  WriteFile(run / "b.ans", Art());
  ASSERT_TRUE(Html(run.path(), {"b.ans", "page.html"}).Exited(0));
  Launch launch(ZELTO_HTML, run.path());
  launch.arguments = {"-", "-"};
  const int input = ::open((run / "b.ans").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  // The run reads the test's own descriptor as its standard input, and the test closes it only
  // after Spawn returns.
  launch.input = Input::kDescriptor;
  launch.inputFd = input;
  Ending ending = Spawn(launch);
  ::close(input);
  ASSERT_TRUE(ending.Exited(0)) << ending.Describe();
  EXPECT_EQ(ending.out, ReadFile(run / "page.html"));
}

TEST(HtmlRun, TheTitleIsTheFileNameWithoutSauce) {
  Scratch run("html-title");
  // The text has no SAUCE record, so the title has to fall back to the name of the input.
  WriteFile(run / "top15.ans", "Top");
  ASSERT_TRUE(Html(run.path(), {"top15.ans", "page.html"}).Exited(0));
  EXPECT_NE(ReadFile(run / "page.html").find("<title>top15.ans</title>"), std::string::npos);
}

// The words of getfacl for the page, or why there are none.
std::string Acl(const fs::path& page) {
  // Folding standard error into the output means that a failed getfacl gives its reason as the
  // text, which the assertion in the calling test then prints.
  const std::string command = "getfacl --omit-header --absolute-names '" + page.string() + "' 2>&1";
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    // fread leaves no ending NUL, so each piece is appended with its own length; a read of 0 bytes
    // ends the loop.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

TEST(HtmlRun, TheOldPageKeepsItsOwnerModeAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  Scratch run("html-keeps");
  WriteFile(run / "b.ans", Art());
  WriteFile(run / "page.html", kYesterday);
  ASSERT_EQ(::chown((run / "page.html").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod((run / "page.html").c_str(), 0640), 0);
  // The web server's account may read it, by an entry of its own.
  const std::string grant = "setfacl -m u:65533:r '" + (run / "page.html").string() + "'";
  // The grant comes after the chmod, since a chmod on a file with an ACL would change the mask of
  // that ACL.
  ASSERT_EQ(std::system(grant.c_str()), 0) << grant;
  // Taken before the run, to be compared afterwards as text; the next assertion makes sure the
  // extra entry is really in it.
  const std::string acl = Acl(run / "page.html");
  ASSERT_NE(acl.find("user:65533:r--"), std::string::npos) << acl;
  ASSERT_TRUE(Html(run.path(), {"b.ans", "page.html"}).Exited(0));
  EXPECT_EQ(Acl(run / "page.html"), acl);
  struct stat facts {};
  ASSERT_EQ(::stat((run / "page.html").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_uid, kNobody);
  EXPECT_EQ(facts.st_gid, kNobody);
  // On a file with an ACL the group bits show the mask. The group's r-- and the extra entry's r--
  // give the mask r--, so the mode is still 0640.
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  // Proves that the page was really replaced; an untouched old page would pass every check above.
  EXPECT_NE(ReadFile(run / "page.html"), kYesterday);
}

// One row of the failure table. The test writes b.ans and page.html first, then calls setUp, then
// starts the run with the arguments.
struct Failure {
  const char* name;
  // May be null where the two standard files are enough. It can change the folder as well as the
  // way the run is launched.
  std::function<void(const fs::path&, Launch&)> setUp;
  std::vector<std::string> arguments;
  std::string report;  // empty: none, standard output being closed
  // The whole of standard error, line end included, compared for equality.
  std::string words;
};

// In the reports, 0020:01xx belongs to the ANSI file and 0020:02xx to the page. A missing file and
// a missing folder get the same system words, and only the numbers, 002 and 003, tell them apart.
// A row with an empty report takes its status from the words, so a new row of that kind must fit
// the rule in the test below.
const Failure kFailures[] = {
    {"a missing ANSI file",
     nullptr,
     {"nothing.ans", "page.html"},
     "Runtime error 002 at 0020:0101.\r\n",
     "zelto-html: cannot open the ANSI file \"nothing.ans\": No such file or directory\n"},
    {"an ANSI file in a missing folder",
     nullptr,
     {"no/b.ans", "page.html"},
     "Runtime error 003 at 0020:0101.\r\n",
     "zelto-html: cannot open the ANSI file \"no/b.ans\": No such file or directory\n"},
    {"an ANSI file it may not read",
     [](const fs::path& folder, Launch& launch) {
       ASSERT_EQ(::chmod((folder / "b.ans").c_str(), 0), 0);
       // Root may open a file of mode 0, so the run has to go without that right for the open to
       // be refused.
       launch.unprivileged = true;
       ASSERT_EQ(::chown((folder / "page.html").c_str(), kNobody, kNobody), 0);
     },
     {"b.ans", "page.html"},
     "Runtime error 005 at 0020:0101.\r\n",
     "zelto-html: cannot open the ANSI file \"b.ans\": Permission denied\n"},
    {"an ANSI file that is a folder",
     [](const fs::path& folder, Launch&) { fs::create_directory(folder / "art"); },
     {"art", "page.html"},
     "Runtime error 005 at 0020:0103.\r\n",
     "zelto-html: cannot read the ANSI file \"art\": Is a directory\n"},
    {"standard input closed",
     [](const fs::path&, Launch& launch) { launch.input = Input::kClosed; },
     {"-", "page.html"},
     "Runtime error 103 at 0020:0101.\r\n",
     "zelto-html: cannot open the ANSI file (standard input): standard input was closed when zelto-html started\n"},
    {"a page in a missing folder",
     nullptr,
     {"b.ans", "no/page.html"},
     "Runtime error 003 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"no/page.html\": No such file or directory\n"},
    {"a page that is the ANSI file",
     nullptr,
     {"b.ans", "./b.ans"},
     "Runtime error 005 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"./b.ans\": it is the ANSI file being read\n"},
    {"a page that is a link to the ANSI file",
     [](const fs::path& folder, Launch&) { fs::create_symlink("b.ans", folder / "link.html"); },
     {"b.ans", "link.html"},
     "Runtime error 005 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"link.html\": it is the ANSI file being read\n"},
    {"a page that is the ANSI file on standard input",
     [](const fs::path& folder, Launch& launch) {
       launch.input = Input::kDescriptor;
       // The same file is reached once by descriptor and once by name, so comparing the names of
       // input and page could not find the clash. The test closes the descriptor after the run.
       launch.inputFd = ::open((folder / "page.html").c_str(), O_RDONLY | O_CLOEXEC);
     },
     {"-", "page.html"},
     "Runtime error 005 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"page.html\": it is the ANSI file being read\n"},
    {"a page that is another name of the ANSI file",
     [](const fs::path& folder, Launch&) { fs::create_hard_link(folder / "b.ans", folder / "same.html"); },
     {"b.ans", "same.html"},
     "Runtime error 005 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"same.html\": it is the ANSI file being read\n"},
    {"a page on standard output into the ANSI file",
     [](const fs::path& folder, Launch& launch) {
       launch.output = Output::kDescriptor;
       // Opened without O_TRUNC, so b.ans is still whole when the run starts, and anything written
       // to it would show in the later comparison with Art().
       launch.outputFd = ::open((folder / "b.ans").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
     },
     {"b.ans", "-"},
     "",
     "zelto-html: cannot make the page (standard output): it is the ANSI file being read\n"},
    {"a page in a folder it may not write",
     [](const fs::path& folder, Launch& launch) {
       fs::create_directory(folder / "locked");
       ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);
       // As with the unreadable file, root would pass over the folder's 0555 mode.
       launch.unprivileged = true;
     },
     {"b.ans", "locked/page.html"},
     "Runtime error 005 at 0020:0202.\r\n",
     "zelto-html: cannot make the page \"locked/page.html\": Permission denied\n"},
    {"a full disk",
     nullptr,
     {"b.ans", "/dev/full"},
     "Runtime error 101 at 0020:0204.\r\n",
     "zelto-html: cannot write the page \"/dev/full\": No space left on device\n"},
    {"standard output closed",
     [](const fs::path&, Launch& launch) { launch.output = Output::kClosed; },
     {"b.ans", "-"},
     "",
     "zelto-html: cannot make the page (standard output): standard output was closed when zelto-html started\n"},
};

// Each row gets a fresh folder, so no row sees what an earlier one changed. Beyond the words and
// the status, the old page, the ANSI file and the listing must all be as they were before the run.
TEST(HtmlRun, EveryFailureReportsAndLeavesYesterdaysPage) {
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    Scratch run("html-failure");
    WriteFile(run / "b.ans", Art());
    WriteFile(run / "page.html", kYesterday);
    Launch launch(ZELTO_HTML, run.path());
    launch.arguments = failure.arguments;
    if (failure.setUp) failure.setUp(run.path(), launch);
    // Listed after setUp, so the links and folders a row adds count as part of the starting state.
    const std::vector<std::string> before = Listing(run.path());
    Ending ending = Spawn(launch);
    if (launch.outputFd >= 0) ::close(launch.outputFd);
    if (launch.inputFd >= 0) ::close(launch.inputFd);
    // An empty report marks a row whose standard output is closed or leads into a file, where
    // there is nothing to compare.
    if (!failure.report.empty()) {
      EXPECT_EQ(ending.out, failure.report);
    }
    EXPECT_EQ(ending.err, failure.words);
    // "Runtime error " is 14 characters, so the three digits after it are the status: "Runtime
    // error 101 at ..." gives 101. Without a report, words with "closed" mean 103, and the one
    // other such row, output into the ANSI file, means 5.
    const int status = failure.report.empty() ? (failure.words.find("closed") != std::string::npos ? 103 : 5)
                                              : std::stoi(failure.report.substr(14, 3));
    EXPECT_TRUE(ending.Exited(status)) << ending.Describe();
    // Compared inside EXPECT_TRUE so that a mismatch does not print a whole page.
    EXPECT_TRUE(ReadFile(run / "page.html") == kYesterday) << "the page was replaced";
    ::chmod((run / "b.ans").c_str(), 0644);
    EXPECT_EQ(ReadFile(run / "b.ans"), Art());
    EXPECT_EQ(Listing(run.path()), before);
  }
}

TEST(HtmlRun, WrongArgumentsSaySoAndTouchNothing) {
  Scratch run("html-usage");
  // No argument, one, three, and an empty name all get the same words and status 1.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"b.ans"}, {"b.ans", "p.html", "x"}, {"", "p.html"}}) {
    Ending ending = Html(run.path(), arguments);
    EXPECT_TRUE(ending.Exited(1)) << ending.Describe();
    EXPECT_EQ(ending.out, "");
    EXPECT_EQ(ending.err, "zelto-html: give the ANSI file and the page: Usage: zelto-html IN OUT\n");
  }
  // The folder started empty, so a page made from wrong arguments would show here.
  EXPECT_TRUE(Listing(run.path()).empty());
  Ending version = Html(run.path(), {"--version"});
  EXPECT_TRUE(version.Exited(0));
  EXPECT_EQ(version.out, "zelto-html " ZELTO_VERSION "\n");
  EXPECT_TRUE(Html(run.path(), {"--help"}).Exited(0));
}

// The seam: every system call in the order of the run, then every use of
// each call, made to fail in turn.
struct SeamRun {
  Ending ending;
  // Read while the Scratch of RunWithFault is still in scope, so the checks afterwards need no
  // folder.
  std::string page;
  std::vector<std::string> listing;
};

// Runs the faulty build once in a fresh folder. An empty fault sets no fault variable, which gives
// a clean run; a count names the file in which the run leaves its table of calls.
SeamRun RunWithFault(const std::string& variable, const std::string& fault, const std::string& count = "") {
  Scratch run("html-seam");
  WriteFile(run / "b.ans", Art());
  WriteFile(run / "page.html", kYesterday);
  Launch launch(ZELTO_HTML_FAULTY, run.path());
  launch.arguments = {"b.ans", "page.html"};
  if (!fault.empty()) launch.environment.push_back(variable + "=" + fault);
  if (!count.empty()) launch.environment.push_back("ZELTO_FAULT_COUNT=" + count);
  // A braced list is evaluated from left to right, so the run has ended before the page and the
  // listing are read. Plain function arguments would not promise that order.
  SeamRun result{Spawn(launch), ReadFile(run / "page.html"), Listing(run.path())};
  EXPECT_EQ(ReadFile(run / "b.ans"), Art()) << fault;
  return result;
}

// Accepts two outcomes: status 0 with tonight's page, or a failure with a well-formed report and a
// whole page. A fault need not end the run, so status 0 is allowed under any of them.
void ExpectWholeOutcome(const SeamRun& run, const std::string& tonight, const std::string& fault) {
  SCOPED_TRACE(fault);
  EXPECT_EQ(run.listing, (std::vector<std::string>{"b.ans", "page.html"}));
  const bool yesterdays = run.page == kYesterday;
  EXPECT_TRUE(yesterdays || run.page == tonight) << "a page torn";
  if (run.ending.Exited(0)) {
    EXPECT_TRUE(run.page == tonight) << "yesterday's page after a complete run";
    return;
  }
  // "Runtime error 101 at 0020:0204." with its line end gives the groups 101, 2 and 4: the status,
  // the file (1 the ANSI file, 2 the page) and the step.
  static const std::regex kReport("Runtime error (\\d{3}) at 0020:0([12])0([1-6])\\.\r\n");
  std::smatch match;
  // A failed ASSERT leaves only this helper, so the loop of the calling test goes on to the next
  // fault.
  ASSERT_TRUE(std::regex_match(run.ending.out, match, kReport)) << run.ending.out;
  EXPECT_TRUE(run.ending.Exited(std::stoi(match[1]))) << run.ending.Describe();
  const char* file = match[2] == "1" ? "the ANSI file \"b.ans\"" : "the page \"page.html\"";
  EXPECT_EQ(run.ending.err.rfind("zelto-html: cannot ", 0), 0u) << run.ending.err;
  EXPECT_NE(run.ending.err.find(file), std::string::npos) << run.ending.err;
  EXPECT_EQ(std::count(run.ending.err.begin(), run.ending.err.end(), '\n'), 1);
  // A failure before the close, which puts the page in its place, leaves
  // yesterday's.
  if (match[2] == "1" || match[3] != "6") {
    EXPECT_TRUE(yesterdays) << "tonight's page after " << run.ending.out;
  }
}

TEST(HtmlSeam, EveryCallFailingInTurn) {
  Scratch counts("html-counts");
  // The count file lies in a folder of its own, since in the run's folder it would spoil the
  // listing of two names.
  const SeamRun clean = RunWithFault("", "", (counts / "n").string());
  ASSERT_TRUE(clean.ending.Exited(0)) << clean.ending.Describe();
  // The table holds the total number of calls first, then pairs of a call's name and its number of
  // uses.
  std::istringstream table(ReadFile(counts / "n"));
  long total = 0;
  table >> total;
  // Guards against an empty or unread table, with which the loops below would pass without testing
  // anything.
  ASSERT_GT(total, 3);
  for (long n = 1; n <= total; ++n)
    for (const char* kind : {"EIO", "ENOSPC", "short"}) {
      // "3:EIO" makes the third call of the run fail with EIO, whichever call it is.
      const std::string fault = std::to_string(n) + ":" + kind;
      ExpectWholeOutcome(RunWithFault("ZELTO_FAULT_CALL", fault), clean.page, fault);
    }
  std::string call;
  long uses = 0;
  int calls = 0;
  // Reading goes on from behind the total and stops when no full pair is left.
  while (table >> call >> uses)
    for (long n = 1; n <= uses; ++n)
      for (const char* kind : {"EIO", "EACCES", "EINTR", "short"}) {
        // Here the number counts the uses of one call: "2:EINTR:" and a name picks the second use
        // of that call.
        const std::string fault = std::to_string(n) + ":" + kind + ":" + call;
        ExpectWholeOutcome(RunWithFault("ZELTO_FAULT_CALL", fault), clean.page, fault);
        ++calls;
      }
  // Each use is tried with four kinds, so more than 20 runs takes at least six uses in the table.
  EXPECT_GT(calls, 20);
}

}  // namespace
}  // namespace zelto::testing
