#pragma once

namespace zelto {

// Loads the top fifteen back from "top15q.dat" and writes both bulletins,
// plain first. Writes nothing to the console.
void BulletinStage();

}  // namespace zelto
