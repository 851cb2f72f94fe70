/*
 * Remembers, for one run, the identities of files it must not replace or delete, and decides
 * whether a given file is among them. Add and NoteWorkFile fill the shared record, so they must
 * run before the questions that rely on it. The questions all end in Forbidden and differ in where
 * the facts come from: the caller, an open handle or a path.
 */
#include "platform/left_alone.hpp"

#include "platform/errors.hpp"
#include "platform/run_state.hpp"

namespace zelto::platform::left_alone {
namespace {

template <std::size_t kCapacity>
struct Identities {
  system::Identity list[kCapacity];
  std::size_t count = 0;

  bool Holds(const system::Identity& identity) const {
    for (std::size_t i = 0; i < count; ++i)
      if (list[i] == identity) return true;
    return false;
  }

  void Add(const system::Facts& facts) {
    if (facts.kind != system::Kind::kRegular) return;
    // An identity already held takes no second slot, and a full list takes no more.
    if (!Holds(facts.identity) && count < kCapacity) list[count++] = facts.identity;
  }
};

struct Known {
  Identities<2> leftAlone;  // the user file and zelto.cfg
  Identities<8> workFiles;
  system::Path paths[2];  // the paths they were opened at
  std::size_t pathCount = 0;
};
PerRun<Known> gKnown;

// Whether the path of a file left alone names the file that `facts` describe now.
bool NamedByTheirPaths(const system::Facts& facts) {
  for (std::size_t i = 0; i < gKnown->pathCount; ++i) {
    system::Facts now;
    if (system::call::factsAt(gKnown->paths[i].text, system::Follow::kYes, now) == 0 &&
        now.kind == system::Kind::kRegular && now.identity == facts.identity)
      return true;
  }
  return false;
}

}  // namespace

void Add(const system::Facts& facts, const char* path) {
  if (facts.kind != system::Kind::kRegular) return;
  gKnown->leftAlone.Add(facts);
  Known& known = *gKnown;
  // ToPath writes straight into the next free slot, which counts only when the conversion
  // succeeds; after a failure the next call reuses it.
  if (path != nullptr && known.pathCount < 2 && system::ToPath(path, known.paths[known.pathCount])) ++known.pathCount;
}

void NoteWorkFile(const system::Facts& facts) { gKnown->workFiles.Add(facts); }

Cause Forbidden(const system::Facts& facts, bool bulletin) {
  // Asked first, since a new work file may get the inode of a replaced user file, and the clean-up
  // must still be able to delete it.
  if (gKnown->workFiles.Holds(facts.identity)) return bulletin ? Cause::kWorkFileName : Cause::kNone;
  if (gKnown->leftAlone.Holds(facts.identity) || NamedByTheirPaths(facts)) return Cause::kLeftAlone;
  return Cause::kNone;
}

Cause ForbiddenOpen(system::Handle file, bool bulletin) {
  system::Facts facts;
  if (system::call::facts(file, facts) != 0 || facts.kind != system::Kind::kRegular) return Cause::kNone;
  return Forbidden(facts, bulletin);
}

Cause ForbiddenName(const system::PathChar* path) {
  // For a link to the user file, the first look finds the link's own identity and the second the
  // user file's.
  for (system::Follow follow : {system::Follow::kNo, system::Follow::kYes}) {
    system::Facts facts;
    const int error = system::call::factsAt(path, follow, facts);
    // No name at all leads nowhere either.
    if (follow == system::Follow::kNo && system::Missing(error)) return Cause::kNone;
    if (error == 0)
      if (Cause cause = Forbidden(facts, false); cause != Cause::kNone) return cause;
    // A name that is no link leads to the file just looked at.
    if (follow == system::Follow::kNo && error == 0 && !facts.link) return Cause::kNone;
  }
  return Cause::kNone;
}

}  // namespace zelto::platform::left_alone
