#include "plugin/characters/PersoManager.h"

#include <algorithm>

CPersoManager g_PersoManager;

void CPersoManager::BootInit() {}

void CPersoManager::AddPerso(CPerso *perso) {
    // A second boot adds the heroine again; she is registered once.
    if (perso && std::find(m_Persos.begin(), m_Persos.end(), perso) == m_Persos.end())
        m_Persos.push_back(perso);
}

void CPersoManager::Process() {}

void CPersoManager::OnCKReset() {}
