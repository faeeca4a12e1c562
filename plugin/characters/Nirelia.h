#pragma once
// The heroine.

#include "plugin/characters/Perso.h"

class CInteractItem;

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

    // The walks the interaction sends her on: to an item, and into a warp.
    // She records the item as her walk target. Until her own walks are built
    // both go straight for the item's walk position.
    using CPerso::WalkToDestination;
    void WalkToDestination(CInteractItem *item);
    void WalkToWarp(CInteractItem *item);
    bool IsWalkTarget(const CInteractItem *item) const;
    // Not built yet: a repeated click turns the walk into a run.
    void UpdateRunOnClick() {}
    // A walk-on warp goes straight to the warp point, not along the grid.
    void SetWarpUsesPath(bool uses) { m_WarpUsesPath = uses; }
    bool GetWarpUsesPath() const { return m_WarpUsesPath; }

private:
    void WalkToItem(CInteractItem *item, bool warp);

    int m_WalkTarget = 0; // the item's serial; 0 for none
    bool m_WarpUsesPath = true;
};

extern CNirelia g_Nirelia;
