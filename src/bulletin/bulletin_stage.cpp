#include "bulletin/bulletin_stage.hpp"

#include "bulletin/ansi_bulletin.hpp"
#include "bulletin/plain_bulletin.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_area.hpp"
#include "common/work_files.hpp"
#include "platform/record_reader.hpp"
#include "platform/run_state.hpp"
#include "ranking/top_fifteen.hpp"

namespace zelto {
namespace {

constexpr int kTopFile = FileOf(Stage::kBulletinLoad, Subject::kWorkFile, work_file::kTopFifteen);

}  // namespace

namespace {

platform::PerRun<platform::RecordReader> gTop;

}  // namespace

void BulletinStage() {
  // The top table is read through the work area, the ranking's tables done.
  struct BulletinTables {
    unsigned char top[kWorkFilePiece];
  };
  BulletinTables& tables = TakeWorkArea<BulletinTables>();
  gTop->UseBuffer(tables.top, sizeof tables.top);
  Check(gTop->Open(work_file::kTopFifteen, sizeof(TotalRecord)), Stage::kBulletinLoad, kTopFile);
  // Exactly fifteen records; anything after them is not read.
  for (TotalRecord& entry : gTopTable) Check(gTop->Read(&entry), Stage::kBulletinLoad, kTopFile);
  Check(gTop->Close(), Stage::kBulletinLoad, kTopFile);
  WritePlainBulletin();
  WriteAnsiBulletin();
}

}  // namespace zelto
