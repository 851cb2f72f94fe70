#pragma once

namespace zelto {

// One whole run, stage after stage; returns only after a complete run.
void RunSequence();

}  // namespace zelto
