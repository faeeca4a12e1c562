#pragma once
// The heroine.

#include "plugin/characters/Perso.h"

class CNirelia : public CPerso {
public:
    void InitAnimationTable();
    void OnCKReset();
};

extern CNirelia g_Nirelia;
