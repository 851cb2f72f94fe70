// The two questions zelto answers instead of running: --help (-h) and
// --version (-V), as its first argument; and --check, the run foreseen
// with nothing written. Every other argument is ignored:
// a BBS's event scheduler passes its own, a node number for example, to
// every utility it calls, and a nightly run must not stop for them.
#pragma once

namespace zelto {

// Answers --help or --version on standard output and ends the process,
// touching no file; returns when the first argument asks neither: true when
// it is --check.
bool AnswerQuestions(int argc, const char* const* argv);

}  // namespace zelto
