/*
 * Writes the uncoloured table from top to bottom through one writer, between Replace and Close,
 * with the names of the shared top table fitted before the rows go out.
 */
#include "bulletin/plain_bulletin.hpp"

#include "bulletin/fields.hpp"
#include "bulletin/table.hpp"
#include "bulletin/writer.hpp"
#include "common/configuration.hpp"
#include "platform/bulletin_file.hpp"
#include "platform/run_state.hpp"

namespace zelto {
namespace {

platform::PerRun<platform::BulletinFile> gFile;

}  // namespace

void WritePlainBulletin() {
  BulletinWriter out(*gFile, Stage::kPlainBulletin);
  out.Replace(gPlainBulletinPath->c_str());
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

  // Seven pieces enclose six cells; the name's is two spaces, 29 characters and one space, the 32
  // of kColumnWidths.
  out.DataRows({"\xBA  ", "  \xB3  ", " \xB3 ", "k \xB3 ", " \xB3 ", " \xB3 ", "   \xBA"});

  out.Put(table::View(table::kClosingRule));
  out.EndLine();
  out.Put("\xBA");
  // Name and credit, 11 and 28 characters, fill the left cell of 39.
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
