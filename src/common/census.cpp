#include "common/census.hpp"

#include "common/configuration.hpp"
#include "common/failure.hpp"
#include "common/locations.hpp"
#include "common/work_area.hpp"
#include "platform/bulletin_file.hpp"
#include "platform/console.hpp"

namespace zelto {
namespace {

constexpr int kUserFile = FileOf(Stage::kCensus, Subject::kUserFile);

}  // namespace

platform::PerRun<platform::RecordReader> gUserFile;
platform::PerRun<std::int32_t> gUserCount;

namespace {

void OpenUserFile() {
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);

  // The user file is read four times through, in pieces as large as the
  // work area, which is the stages' own only after the last extraction.
  gUserFile->UseBuffer(WorkArea(), kWorkAreaSize);
  Check(gUserFile->Open(gUserFilePath->c_str(), sizeof(UserRecord)), Stage::kCensus, kUserFile);
  // An empty line 1 with standard input at the sysop's terminal would wait
  // for ever for records nobody types: the run stops at once, as it stops
  // on an empty standard input.
  if (gUserFilePath->standardStream() && platform::console::ShowsOn(0))
    FailureStop({platform::kShortRead, platform::Op::kRead, platform::Cause::kTerminalInput}, Stage::kCensus,
                kUserFile);
  // Opened for reading and writing, and only ever read: no file the run
  // makes, replaces or deletes may be this one.
  gUserFile->LeaveAlone();
}

void CountUsers() {
  // The BBS keeps the first two records of its user file for itself; they
  // are read past unseen and never counted.
  Check(gUserFile->Skip(), Stage::kCensus, kUserFile);
  Check(gUserFile->Skip(), Stage::kCensus, kUserFile);
  std::int32_t count = 0;
  for (;;) {
    bool atEnd = false;
    Check(gUserFile->AtEnd(atEnd), Stage::kCensus, kUserFile);
    if (atEnd) break;
    const unsigned char* first = nullptr;
    std::size_t records = 0;
    Check(gUserFile->ReadRecordsInBuffer(first, records), Stage::kCensus, kUserFile);
    count =
        records < static_cast<std::size_t>(kMaxUsers - count) ? count + static_cast<std::int32_t>(records) : kMaxUsers;
  }
  *gUserCount = count;
}

}  // namespace

void Census() {
  OpenUserFile();
  // A bulletin that a run killed or cut by a power cut left half written in
  // place gets the complete copy that run kept beside it, before anything
  // else: tonight's run may stop before its own bulletins.
  platform::PutBackWholeCopy(gAnsiBulletinPath->c_str());
  platform::PutBackWholeCopy(gPlainBulletinPath->c_str());
  CountUsers();
}

bool CensusWithoutWriting() {
  OpenUserFile();
  if (gUserFile->ReadOnce()) return false;
  CountUsers();
  return true;
}

}  // namespace zelto
