#pragma once
// A character of the game bound to an engine character.

#include "engine/CKCharacter.h"
#include "engine/CKHandle.h"

class CPerso {
public:
    CPerso() = default;
    virtual ~CPerso() = default;
    CPerso(const CPerso &) = delete;
    CPerso &operator=(const CPerso &) = delete;

    virtual void AttachCharacter(CKCharacter *character) { m_Character = character; }
    CKCharacter *GetCharacter() const { return m_Character; }
    // Not built yet: ends a walk; sets whether the character may move.
    void WalkingDone() {}
    void SetCharacterMoveableFlag() {}

private:
    CKHandle<CKCharacter> m_Character;
};
