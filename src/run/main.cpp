// zelto: the "Top 15 All-Around Best Users" bulletin of a BBS, made nightly
// from its user file. No options, no questions: everything it needs is in
// "zelto.cfg" in the current directory. --help and --version are answered
// without touching a file, --check without writing one; any other argument
// is ignored.
#include "platform/process.hpp"
#include "run/arguments.hpp"
#include "run/check.hpp"
#include "run/run_sequence.hpp"

int main(int argc, char** argv) {
  const bool check = zelto::AnswerQuestions(argc, argv);
  zelto::platform::process::Start();
  if (check) zelto::CheckSequence();
  zelto::RunSequence();
  zelto::platform::process::Exit(0);
}
