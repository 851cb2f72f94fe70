// Writing a work file of fixed-length records: made fresh in the current
// folder, written through the buffer, closed. It is the run's own, and the
// clean-up deletes it (platform/folder_entries.hpp).
#pragma once

#include <cstddef>

#include "platform/file_writer.hpp"

namespace zelto::platform {

class WorkFileWriter : private FileWriter {
 public:
  WorkFileWriter() = default;

  // Whatever has the name goes (a link is removed, never followed) and a
  // fresh, empty file is made in its place; never the user file or
  // zelto.cfg (kAccessDenied).
  Outcome Create(const char* path, std::size_t recordLength);
  // The failure Create would stop with at `path`, nothing removed or made:
  // for --check. Whatever has the name must be the run's to take away, and
  // the folder must take a new file.
  static Outcome WouldCreate(const char* path);
  Outcome Write(const void* record) { return Put(record, recordLength_); }
  // The same for a record of the type the file was made for, copied at a
  // length known where it is written.
  template <typename Record>
  Outcome WriteRecord(const Record& record) {
    if (sizeof(Record) != recordLength_) return Write(&record);
    return Put(&record, sizeof(Record));
  }
  // Puts what is buffered in the file and closes it.
  Outcome Close();

  // Writes every record as it comes, so that a write that fails is found at
  // the record that meets it. Called while the file is closed.
  void WriteThrough() { writeThrough_ = true; }

 private:
  std::size_t recordLength_ = 0;
};

}  // namespace zelto::platform
