/*
 * Owns the running video blocs in a plain list and passes the per-frame update on to them. Ids
 * count up from 1, which leaves 0 free to mean no bloc, and lookups by id or address walk the
 * list.
 */
#include "plugin/media/BinkManager.h"

#include "plugin/media/BinkBloc.h"
#include "shared/DebugLog.h"

#include <algorithm>

BinkManager g_BinkManager;

BinkManager::BinkManager() {
    m_Blocs.reserve(8);
}

BinkManager::~BinkManager() = default;

int BinkManager::AddBink(CBinkBloc *bloc) {
    if (!bloc) {
        Assert("BinkManager: Trying to add an empty bink");
        return 0;
    }
    // A bloc added twice keeps its first id; a second entry would own it too and delete it twice.
    for (const Entry &entry : m_Blocs)
        if (entry.bloc.get() == bloc)
            return entry.id;
    m_Blocs.push_back({m_NextId, std::unique_ptr<CBinkBloc>(bloc)});
    return m_NextId++;
}

void BinkManager::RemoveBink(CBinkBloc *bloc) {
    const auto found = std::find_if(m_Blocs.begin(), m_Blocs.end(),
                                    [bloc](const Entry &entry) { return entry.bloc.get() == bloc; });
    if (found == m_Blocs.end())
        return;
    // Out of the list before it is deleted.
    std::unique_ptr<CBinkBloc> removed = std::move(found->bloc);
    m_Blocs.erase(found);
}

void BinkManager::RemoveBink(int id) {
    // An unknown id becomes a null pointer, which matches no entry, so nothing is removed.
    RemoveBink(Find(id));
}

CBinkBloc *BinkManager::Find(int id) const {
    for (const Entry &entry : m_Blocs)
        if (entry.id == id)
            return entry.bloc.get();
    return nullptr;
}

bool BinkManager::Contains(const CBinkBloc *bloc) const {
    return bloc && std::any_of(m_Blocs.begin(), m_Blocs.end(),
                               [bloc](const Entry &entry) { return entry.bloc.get() == bloc; });
}

void BinkManager::Process() {
    // Goes by index and reads the size anew, so an update that adds a bloc can't leave a stale
    // iterator.
    for (std::size_t i = 0; i < m_Blocs.size(); ++i)
        m_Blocs[i].bloc->Update();
}

void BinkManager::ForceUpdate() {
    for (const Entry &entry : m_Blocs)
        entry.bloc->ForceUpdate();
}

void BinkManager::OnCKReset() {
    m_Blocs.clear();
}
