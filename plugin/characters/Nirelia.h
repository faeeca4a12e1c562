#pragma once
// The heroine.

#include "plugin/characters/Perso.h"

class CNirelia : public CPerso {
public:
    // The heroine is the game's own object: the registry never deletes her.
    CNirelia() { SetOwnedByRegistry(false); }
    void InitAnimationTable();
    void OnCKReset();
    // Not built yet: the heroine's part of a scene change.
    void UnloadExtraAnimations() {}
    void UpdateCurrentNirel() {}
    void SwapNirelSepiaTexture() {}
    void AddToScene() {}
    void FinishSceneEntry() {}
    // Not built yet: stops her where she stands, idle again when asked.
    void Stop(bool) {}
    // Not built yet: her phone states; she takes the phone out (then shows
    // the panel when asked) or puts it away.
    void TakeOutPhone() {}
    void PutAwayPhone() {}
    void SetUsingPhone(bool) {}
    void SetOpenPanelAfterTakeOut(bool) {}
};

extern CNirelia g_Nirelia;
