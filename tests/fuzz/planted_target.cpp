// Fuzz target with a fault planted on purpose, for scripts/fuzz to show
// that a finding keeps its input: a run, in its scratch folder as every
// target's run is, that writes the input as a number field into a field too
// small for more than four characters. An input of five bytes or more
// overflows it, and AddressSanitizer stops the fuzzer in the middle of the
// run, the current directory still the scratch folder. Built only as a
// libFuzzer program; it is never part of the program.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/process.hpp"
#include "run_here.hpp"
#include "scratch.hpp"

namespace {

const std::uint8_t* gData = nullptr;
std::size_t gSize = 0;

void PlantedRun() {
  zelto::platform::process::Start();
  char field[4];
  std::memcpy(field, gData, gSize);  // the planted fault
  zelto::fuzz::PutFile("field.txt", reinterpret_cast<const unsigned char*>(field), gSize < 4 ? gSize : 4);
  zelto::platform::process::Exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gData = data;
  gSize = size;
  (void)zelto::fuzz::RunHere(zelto::fuzz::Scratch("planted"), PlantedRun);
  return 0;
}
