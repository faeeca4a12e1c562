#pragma once
// The characters of the running game, stepped every frame, and the ways the
// rest of the game finds one: by name, by engine character, or as the one
// speaking a line.

#include <vector>

class CKObject;
class CPerso;
class CSpokenLine;

class CPersoManager {
public:
    CPersoManager() = default;
    virtual ~CPersoManager();
    CPersoManager(const CPersoManager &) = delete;
    CPersoManager &operator=(const CPersoManager &) = delete;

    void BootInit();
    void AddPerso(CPerso *perso);
    void Process();
    // Deletes the characters the registry owns; the heroine stays with the game.
    void OnCKReset();
    CPerso *FindPersoNamed(const char *name) const;
    CPerso *FindPersoCharacter(const CKObject *character) const;
    bool HasPersoNamed(const char *name) const;
    bool HasPersoCharacter(const CKObject *character) const;
    void RemovePersoCharacter(const CKObject *character);
    void SetCharactersMoveableFlag();
    CSpokenLine *FindLinePlaying() const;
    void AbortLinePlaying();

    const std::vector<CPerso *> &GetPersos() const { return m_Persos; }

private:
    std::vector<CPerso *> m_Persos;
};

extern CPersoManager g_PersoManager;

// Stops the phone's line; the phone panel hands it over as the library loads.
// Without one, there is no phone line to stop.
using PhoneLineAbort = void (*)();
void SetPhoneLineAbort(PhoneLineAbort abort);
