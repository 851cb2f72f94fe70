#include "bulletin/plain_bulletin.hpp"

#include "bulletin/fields.hpp"
#include "bulletin/table.hpp"
#include "bulletin/writer.hpp"
#include "ranking/top_fifteen.hpp"
#include "run/configuration.hpp"

namespace zelto {

void WritePlainBulletin() {
  static platform::RecordFile file;
  BulletinWriter out(file, Stage::kPlainBulletin);
  out.Create(gPlainBulletinPath.c_str());
  FitNames();

  out.EndLine();
  out.Put(table::kTitleIndent);
  out.Put(table::kTitle);
  out.EndLine();
  out.Put(table::View(table::kTopBorder));
  out.EndLine();
  out.Put(table::kHeading);
  out.EndLine();
  out.Put(table::View(table::kHeadingRule));
  out.EndLine();

  std::int32_t rank = 1;
  for (const TotalRecord& entry : gTopTable) {
    out.Put("\xBA  ");
    out.Number(rank++, 2);
    out.Put("  \xB3  ");
    out.Name(entry.name);
    out.Put(" \xB3 ");
    out.Number(entry.uploads.get(), 7);
    out.Put("k \xB3 ");
    out.Number(entry.calls.get(), 5);
    out.Put(" \xB3 ");
    out.Number(entry.posts.get(), 5);
    out.Put(" \xB3 ");
    out.Number(entry.total.get(), 6);
    out.Put("   \xBA");
    out.EndLine();
  }

  out.Put(table::View(table::kClosingRule));
  out.EndLine();
  out.Put("\xBA");
  out.Put(table::kFooterName);
  out.Put(table::kFooterCredit);
  out.Put("\xB3");
  out.Put(table::kFooterRight);
  out.Put("\xBA");
  out.EndLine();
  out.Put(table::View(table::kBottomBorder));
  out.EndLine();
  out.Close();
}

}  // namespace zelto
