#pragma once

namespace zelto {

// The ANSI bulletin, to the path of configuration line 2: the plain
// bulletin's table in the colours of ANSI escape sequences.
void WriteAnsiBulletin();

}  // namespace zelto
