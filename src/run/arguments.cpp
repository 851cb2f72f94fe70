/*
 * Answers the command line before any work starts. The help and version texts are put together at
 * compile time, so answering needs just one comparison and one write. AnswerQuestions looks at the
 * first argument alone: a help or version question ends the process there, while anything else
 * returns to the caller, with the result telling a check from a normal run.
 */
#include "run/arguments.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/documents.hpp"
#include "platform/process.hpp"

#ifndef ZELTO_VERSION
#error "ZELTO_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace zelto {
namespace {

constexpr std::string_view kVersion = "zelto " ZELTO_VERSION "\n";

constexpr char kHelpStart[] =
    "Usage: zelto [--check | --help | --version]\n"
    "\n"
    "Makes the \"Top 15 All-Around Best Users\" bulletin of a BBS from its user\n"
    "file: ranks the users by kilobytes uploaded, calls and posts, and writes the\n"
    "bulletin twice, plain and ANSI, in code page 437. Run it in the BBS folder;\n"
    "it asks nothing and reads its three paths from zelto.cfg there, each line\n"
    "ended by CR LF:\n"
    "  line 1  the user file (1567-byte records; read, never written)\n"
    "  line 2  the ANSI bulletin to write\n"
    "  line 3  the plain bulletin to write\n"
    "An empty line 2 or 3 writes that bulletin to standard output.\n"
    "\n"
    "Files in the current folder: zelto.cfg (read) and the work files ul.dat,\n"
    "call.dat, post.dat, ulqsort.dat, calqsort.dat, posqsort.dat, totalq.dat\n"
    "and top15q.dat, made and deleted within a run.\n"
    "\n"
    "--check, before the first night: says what tonight's run would do and as\n"
    "whom, or the failure it would stop with (its report, words and exit status),\n"
    "trying every path as the run would, writing nothing and never waiting for\n"
    "another run's lock. A full disk or an input/output error it cannot foresee.\n"
    "\n"
    "Exit status: 0 after a complete run; after a failure the error number NNN\n"
    "of the report \"Runtime error NNN at SSSS:FFOO.\" on standard output, which\n"
    "a line on standard error explains in words; 255 after Ctrl-C.\n"
    "Any other argument is ignored. The whole story: ";

// The help ends with where the whole story is on this system, and is
// written in one piece.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N)> Joined(const char (&... parts)[N]) {
  // Each N counts its literal's ending zero, so one is taken off per part: Joined("ab", "c") has N
  // of 3 and 2, and 5 - 2 gives 3 characters.
  std::array<char, (N + ...) - sizeof...(N)> text{};
  std::size_t at = 0;
  // The explicit length N - 1 keeps the ending zeros out of the text.
  for (const std::string_view part : {std::string_view(parts, N - 1)...})
    for (const char c : part) text[at++] = c;
  return text;
}

constexpr auto kHelpText = Joined(kHelpStart, platform::documents::kWholeStory, "\n");
// The array has no ending zero, so the view must carry its size.
constexpr std::string_view kHelp(kHelpText.data(), kHelpText.size());

}  // namespace

bool AnswerQuestions(int argc, const char* const* argv) {
  // Without this test argv[1] could be the null pointer that ends argv.
  if (argc < 2) return false;
  const std::string_view question = argv[1];
  std::string_view answer;
  if (question == "--help" || question == "-h") answer = kHelp;
  else if (question == "--version" || question == "-V") answer = kVersion;
  else return question == "--check";
  // An answer that could not be written is no answer: status 1, which no
  // failure report uses.
  platform::process::Exit(platform::process::WriteStandardOutput(answer) ? 0 : 1);
}

}  // namespace zelto
