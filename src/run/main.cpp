// zelto: the "Top 15 All-Around Best Users" bulletin of a BBS, made nightly
// from its user file. No arguments, no questions: everything it needs is in
// "zelto.cfg" in the current directory.
#include "platform/process.hpp"
#include "run/run_sequence.hpp"

int main() {
  zelto::platform::process::Start();
  zelto::RunSequence();
  zelto::platform::process::Exit(0);
}
