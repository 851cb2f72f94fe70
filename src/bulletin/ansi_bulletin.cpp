#include "bulletin/ansi_bulletin.hpp"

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

void WriteAnsiBulletin() {
  BulletinWriter out(*gFile, Stage::kAnsiBulletin);
  out.Replace(gAnsiBulletinPath->c_str());
  FitNames();

  // Clear the caller's screen; the title's indent shows in whatever colours
  // the caller's terminal has, the rest sets its own.
  out.Put("\x1b[2J");
  out.Put(table::kTitleIndent);
  out.Put(
      "\x1b[m\x1b[31m\xFE\x1b[1;31m\xFE\x1b[33m\xFE \x1b[37mTop 15 All-Around Best Users "
      "\x1b[33m\xFE\x1b[31m\xFE\x1b[m\x1b[31m\xFE");
  out.EndLine();
  out.Put("\x1b[1;37m");
  out.Put(table::View(table::kTopBorder));
  out.EndLine();
  out.Put("\xBA \x1b[m\x1b[33mRank \x1b[1;37m\xB3           \x1b[m\x1b[32mUsername");
  out.Put(
      "             \x1b[1;37m\xB3  \x1b[m\x1b[36mUploads \x1b[1;37m\xB3 \x1b[m\x1b[35mCalls "
      "\x1b[1;37m\xB3 \x1b[m\x1b[34mPosts \x1b[1;37m\xB3");
  out.Put(" \x1b[m\x1b[31mQ Points \x1b[1;37m\xBA");
  out.EndLine();
  out.Put(table::View(table::kHeadingRule));
  out.EndLine();

  // Bold stays on from the heading's last rule, so the data shows in bright
  // colours; only the "k" after the uploads is reset to plain white.
  out.DataRows({"\xBA  \x1b[33m", "  \x1b[37m\xB3  \x1b[32m", " \x1b[37m\xB3 \x1b[36m",
                "\x1b[m\x1b[37mk \x1b[1;37m\xB3 \x1b[35m", " \x1b[37m\xB3 \x1b[34m", " \x1b[37m\xB3 \x1b[31m",
                "   \x1b[37m\xBA"});

  out.Put(table::View(table::kClosingRule));
  out.EndLine();
  out.Put("\xBA \x1b[36mZELTO \x1b[34mv1.0");
  out.Put(table::kFooterCredit);
  out.Put("\x1b[37m\xB3");
  out.Put(table::kFooterRight);
  out.Put("\x1b[0m\x1b[1;37m\xBA");
  out.EndLine();
  out.Put(table::View(table::kBottomBorder));
  out.Put("\x1b[m");
  out.EndLine();
  out.Close();
}

}  // namespace zelto
