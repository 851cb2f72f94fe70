/*
 * Turns the shared top table into bulletin rows, alternating the caller's pieces with formatted
 * fields, all through Put and its check.
 */
#include "bulletin/writer.hpp"

#include "bulletin/fields.hpp"
#include "ranking/top_fifteen.hpp"

namespace zelto {

void BulletinWriter::Number(std::int32_t value, std::size_t width) {
  // The longest value, -2147483648, takes 11 of these bytes.
  char buffer[16];
  Put(NumberField(value, width, buffer));
}

void BulletinWriter::Name(const NameField& name) {
  char buffer[kFittedWidth];
  Put(ShownName(name, buffer));
}

void BulletinWriter::DataRows(const RowPieces& pieces) {
  std::int32_t rank = 1;
  for (const TotalRecord& entry : gTopTable) {
    Put(pieces.beforeRank);
    Number(rank++, 2);
    Put(pieces.afterRank);
    Name(entry.name);
    Put(pieces.afterName);
    // Widths are minimums: 12345678 uploads take eight columns and push the rest of the row right.
    Number(entry.uploads.get(), 7);
    Put(pieces.afterUploads);
    Number(entry.calls.get(), 5);
    Put(pieces.afterCalls);
    Number(entry.posts.get(), 5);
    Put(pieces.afterPosts);
    Number(entry.total.get(), 6);
    Put(pieces.afterTotal);
    EndLine();
  }
}

}  // namespace zelto
