// The run's working memory: one area that the stages take in turn, and the
// one work file being written. The census and the extractions read the user
// file through the area; once the user file is closed, each later stage lays
// its tables and the buffers of the work files it reads over the same bytes.
// A night's run so touches the same few pages whatever the size of the user
// file, and no stage keeps pages of its own that the others leave idle.
#pragma once

#include <cstddef>
#include <new>

#include "platform/run_state.hpp"
#include "platform/work_file_writer.hpp"

namespace zelto {

// As large as the user file's pieces: 177 records a read, the largest board
// (1,024 users, 1,026 records) in six. Every page of it a run touches is one
// the system must find and clear first, which costs more than the reads a
// larger piece would save.
inline constexpr std::size_t kWorkAreaSize = std::size_t{272} * 1024;

// The buffer a work file is read through: larger than any work file of 1024
// users (totalq.dat's 54,272 bytes), so that one read takes it whole and
// finds its end. The totals' three fill the area.
inline constexpr std::size_t kWorkFilePiece = std::size_t{56} * 1024;

// The area, whole, to read the user file through.
unsigned char* WorkArea();

// The area as the tables of the stage that holds it now. The tables are
// made without a value: every byte of them that a stage looks at it wrote
// first, in this run, so that nothing of an earlier stage or run shows.
template <typename Tables>
Tables& TakeWorkArea() {
  static_assert(sizeof(Tables) <= kWorkAreaSize, "the area holds one stage's tables");
  static_assert(alignof(Tables) <= alignof(std::max_align_t), "the area is aligned for any table");
  return *new (WorkArea()) Tables;
}

// The tables that an earlier stage of this run made with TakeWorkArea, and
// that no stage has taken the area from since: the three rankings share
// theirs.
template <typename Tables>
Tables& HeldWorkArea() {
  // The area is aligned for any table (TakeWorkArea): through void*, as
  // the placement new made it.
  return *std::launder(static_cast<Tables*>(static_cast<void*>(WorkArea())));
}

// The work file being written. The stages from the extractions to the totals
// write theirs one at a time, each closed before the next is made, so one
// writer and its buffer serve them all. The totals' write-through, on a
// screen, stays with it to the end of the run: the top fifteen write with a
// writer of their own.
extern platform::PerRun<platform::WorkFileWriter> gWorkFile;

}  // namespace zelto
