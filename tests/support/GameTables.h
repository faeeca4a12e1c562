#pragma once
// The thirteen game tables as a composition carries them: empty data arrays
// with the columns the game reads and writes.

class CKContext;

namespace testing_support {

// Creates "GameStateArray", "PersoArray", ... "CinematicArray" in the context.
void CreateGameTables(CKContext &context);

} // namespace testing_support
