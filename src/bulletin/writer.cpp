/*
 * Turns numbers, names and whole ranking rows into text in small local buffers and sends each
 * piece through Put, which checks one write before the next begins.
 */
#include "bulletin/writer.hpp"

#include "bulletin/fields.hpp"
#include "ranking/top_fifteen.hpp"

namespace zelto {

void BulletinWriter::PutNumber(std::int32_t value, std::size_t width) {
  char buffer[16];
  Put(NumberField(value, width, buffer));
}

void BulletinWriter::PutName(const NameField& name) {
  char buffer[kFittedWidth];
  Put(ShownName(name, buffer));
}

void BulletinWriter::DataRows(const RowPieces& pieces) {
  std::int32_t rank = 1;
  for (const TotalRecord& entry : gTopTable) {
    Put(pieces.beforeRank);
    // The rank is just the entry's position, so gTopTable must already be in ranking order, and
    // equal totals still get successive ranks.
    PutNumber(rank++, 2);
    Put(pieces.afterRank);
    PutName(entry.name);
    Put(pieces.afterName);
    PutNumber(entry.uploads.get(), 7);
    Put(pieces.afterUploads);
    PutNumber(entry.calls.get(), 5);
    Put(pieces.afterCalls);
    PutNumber(entry.posts.get(), 5);
    Put(pieces.afterPosts);
    PutNumber(entry.total.get(), 6);
    Put(pieces.afterTotal);
    EndLine();
  }
}

}  // namespace zelto
