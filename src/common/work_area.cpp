#include "common/work_area.hpp"

namespace zelto {

platform::PerRun<platform::WorkFileWriter> gWorkFile;

namespace {

// Not made anew by the fresh start: no stage looks at a byte of it that it
// did not put there itself in the same run.
alignas(std::max_align_t) unsigned char gWorkArea[kWorkAreaSize];

}  // namespace

unsigned char* WorkArea() { return gWorkArea; }

}  // namespace zelto
