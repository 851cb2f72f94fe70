#pragma once

namespace zelto {

// The plain bulletin, to the path of configuration line 3.
void WritePlainBulletin();

}  // namespace zelto
