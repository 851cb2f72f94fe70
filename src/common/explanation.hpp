// The failure explained in words: the line on standard error that follows
// the failure report, for the sysop who has no table of error numbers at
// hand. It names what failed, with its path, says why in the system's own
// words, and points out the mistake behind it when it is one of the usual
// ones (LF line ends in zelto.cfg, a path cut at 79 characters, a user file
// that is not whole records, a read-only user file). When zelto can also
// say what to do about it (a zelto.cfg saved as UTF-8 with BOM or as
// UTF-16, a path typed in UTF-8 where paths are code page 437, a missing
// drive, a bulletin the run may not write, a zelto.cfg under another name),
// that follows on lines of their own, each beginning "zelto: ".
//
// And the notes of a complete run: a bulletin written under a name that is
// likely not the one meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/failure.hpp"
#include "platform/bulletin_file.hpp"
#include "platform/errors.hpp"

namespace zelto {

inline constexpr std::size_t kExplanationCapacity = 1024;

// "zelto: cannot create the plain bulletin "bulletin/top15.txt": the folder
// "bulletin" does not exist\n", made from the failure, its place and the
// configured paths. Looks at the files concerned, and changes nothing.
std::string_view ExplainFailure(const platform::Outcome& failure, Stage stage, int file,
                                char (&buffer)[kExplanationCapacity]);

// One line for each bulletin whose path in zelto.cfg starts or ends with a
// space that the name keeps, or is longer than 79 characters: "zelto: note:
// line 3 of zelto.cfg ends in a space; the plain bulletin was written as
// "top15.txt "\n". Empty when there is none.
// What --check found tonight's run would do: the users it would rank
// (`counted` false for a user file that only the run may read, once), and
// the way each bulletin would go.
struct Foresight {
  bool counted = false;
  std::int32_t users = 0;
  platform::BulletinWay plain = platform::BulletinWay::kNew;
  platform::BulletinWay ansi = platform::BulletinWay::kNew;
};

// "zelto: --check: tonight's run would complete, as bbs, in "/srv/bbs":"
// and a line for the user file, each bulletin and the work files, then what
// --check cannot foresee.
std::string_view ForeseeRun(const Foresight& foresight, char (&buffer)[kExplanationCapacity]);

// The line after the words of a failure that --check foresees: "zelto:
// --check: tonight's run would stop so, with exit status 5; --check wrote
// nothing".
std::string_view ForeseenStop(int number, char (&buffer)[kExplanationCapacity]);

// `foreseen`: the notes of --check, of what the run would write.
std::string_view NoteLikelyMistakes(char (&buffer)[kExplanationCapacity], bool foreseen = false);

// The notes, if any, on standard error: called at the end of a complete run,
// and by --check.
void WriteNotes(bool foreseen = false);

}  // namespace zelto
