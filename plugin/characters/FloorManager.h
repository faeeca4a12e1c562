#pragma once
// The floors of the current scene and their path-finding grid.

class CFloorManager {
public:
    void BootInit();
    void OnCKReset();
};

extern CFloorManager g_FloorManager;
