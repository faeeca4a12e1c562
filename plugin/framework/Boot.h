#pragma once
// The spine of the running game: the boot routine that sets up every game
// singleton, the frame pump that steps them, and the reset that undoes the boot.

#include <functional>
#include <string_view>

void MorvaneBootInit();
void MorvaneBootProcess();
void MorvaneBootReset();

// Every heroine left in the scenes of the level by the authoring tool goes.
void RemoveHeroineCopies();
// Plain 3D entities are only frames for others to hang on.
void MakePlainEntitiesFrames();

// Steps without a log line of their own can be followed by tests, in order.
using BootTrace = std::function<void(std::string_view step)>;
void SetBootTrace(BootTrace trace);
void TraceBootStep(std::string_view step);
