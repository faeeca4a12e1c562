#pragma once
// The registry of the characters of the current scene, stepped every frame.

#include <vector>

class CPerso;

class CPersoManager {
public:
    void BootInit();
    void AddPerso(CPerso *perso);
    void Process();
    void OnCKReset();
    // Not built yet: every registered character after a scene change.
    void SetCharactersMoveableFlag() {}

    const std::vector<CPerso *> &GetPersos() const { return m_Persos; }

private:
    std::vector<CPerso *> m_Persos;
};

extern CPersoManager g_PersoManager;
