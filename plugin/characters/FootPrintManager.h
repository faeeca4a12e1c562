#pragma once
// The footprints and splashes the characters leave on the floors.

class CFootPrintManager {
public:
    // Not built yet: the scene change places the print objects in view of
    // the new camera and empties the pools.
    void ResetForScene() {}
};

extern CFootPrintManager g_FootPrintManager;
