#pragma once
// The footprints and splashes the characters leave on the floors.

class CK3dEntity;
class CPerso;

class CFootPrintManager {
public:
    // Not built yet: the scene change places the print objects in view of
    // the new camera and empties the pools.
    void ResetForScene() {}
    // Not built yet: the print settings and the prints the characters'
    // animations leave; until the print systems exist nothing is drawn.
    void SetUVs(float /*u0*/, float /*v0*/, float /*u1*/, float /*v1*/) {}
    void SetSize(float /*along*/, float /*across*/) {}
    void AddFootPrint(CPerso * /*perso*/, CK3dEntity * /*footTag*/, int /*slot*/) {}
    void AddSplashPrint(CPerso * /*perso*/, CK3dEntity * /*footTag*/) {}
};

extern CFootPrintManager g_FootPrintManager;
