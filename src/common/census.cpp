#include "common/census.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "common/configuration.hpp"
#include "common/failure.hpp"
#include "common/fresh_start.hpp"

namespace zelto {

platform::RecordFile gUserFile;

namespace {

unsigned char gUserFileBuffer[256 * 1024];

// Of a user record the run looks only at the name and the three counters:
// the first and the last byte of each.
constexpr std::array<std::size_t, 4> kLookedAt = {
    offsetof(UserRecord, name),
    offsetof(UserRecord, name) + sizeof(NameField) - 1,
    offsetof(UserRecord, uploads),
    offsetof(UserRecord, posts) + sizeof(Word16) - 1,
};

}  // namespace
std::int32_t gUserCount = 0;

void Census() {
  gUserFilePath = BindPath(gConfiguredLines[0]);
  gAnsiBulletinPath = BindPath(gConfiguredLines[1]);
  gPlainBulletinPath = BindPath(gConfiguredLines[2]);

  gUserFile.UseBuffer(gUserFileBuffer, sizeof gUserFileBuffer);
  gUserFile.ReadMapped(kLookedAt);
  Check(gUserFile.Open(gUserFilePath.c_str(), sizeof(UserRecord)), Stage::kCensus, 1);
  // Opened for reading and writing, and only ever read: no file the run
  // makes, replaces or deletes may be this one.
  gUserFile.Protect();
  // The BBS keeps the first two records of its user file for itself; they
  // are read past unseen and never counted.
  Check(gUserFile.Skip(), Stage::kCensus, 1);
  Check(gUserFile.Skip(), Stage::kCensus, 1);
  std::int32_t count = 0;
  for (;;) {
    bool atEnd = false;
    Check(gUserFile.AtEnd(atEnd), Stage::kCensus, 1);
    if (atEnd) break;
    Check(gUserFile.Skip(), Stage::kCensus, 1);
    if (count < kMaxUsers) ++count;
  }
  gUserCount = count;
}

void ResetCensus() {
  Renew(gUserFile);
  std::memset(gUserFileBuffer, 0, sizeof gUserFileBuffer);
  gUserCount = 0;
}

}  // namespace zelto
