#pragma once
// The companion creature: at most one, in g_Orrun while it exists.

#include "plugin/characters/Perso.h"

class COrrun : public CPerso {
public:
    // Not built yet: the companion's own cutscene mode.
    void SetCutsceneMode(bool) {}
    bool IsInCutsceneMode() const { return false; }
};

extern COrrun *g_Orrun;
