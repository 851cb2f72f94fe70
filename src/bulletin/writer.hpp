// A bulletin being written: pieces of text into the file of one configured
// path, each write checked where it returns.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/failure.hpp"
#include "common/records.hpp"
#include "platform/bulletin_file.hpp"

namespace zelto {

// The text around the fields of a data row: before the rank, then after the
// rank, name, uploads, calls and posts, and after the total. The plain and
// the ANSI bulletin share the fields and differ only here.
struct RowPieces {
  std::string_view beforeRank, afterRank, afterName, afterUploads, afterCalls, afterPosts, afterTotal;
};

class BulletinWriter {
 public:
  BulletinWriter(platform::BulletinFile& file, Stage stage) : file_(file), stage_(stage) {}

  void Replace(const char* path) { Check(file_.Replace(path), stage_, 1); }
  void Put(std::string_view piece) { Check(file_.WritePiece(piece.data(), piece.size()), stage_, 1); }
  void PutNumber(std::int32_t value, std::size_t width);
  void PutName(const NameField& name);
  void EndLine() { Put("\r\n"); }
  // The fifteen data rows of the top table, ranks 1 to 15.
  void DataRows(const RowPieces& pieces);
  void Close() { Check(file_.Close(), stage_, 1); }

 private:
  platform::BulletinFile& file_;
  Stage stage_;
};

}  // namespace zelto
