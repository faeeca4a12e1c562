#pragma once
// The in-scene videos: every bloc registered here is updated once per frame.
// A registered bloc belongs to the manager; RemoveBink deletes it. Owners
// remember their bloc by the id AddBink gives (ids are never reused), so a
// bloc deleted meanwhile is found missing rather than used.

#include <memory>
#include <vector>

class CBinkBloc;

class BinkManager {
public:
    BinkManager();
    virtual ~BinkManager();
    BinkManager(const BinkManager &) = delete;
    BinkManager &operator=(const BinkManager &) = delete;

    // Takes the bloc over and returns its id; a null bloc is reported and
    // nothing is added (id 0).
    int AddBink(CBinkBloc *bloc);
    // Deletes the bloc when it is registered; otherwise nothing.
    void RemoveBink(CBinkBloc *bloc);
    void RemoveBink(int id);
    // The registered bloc of the id, or null.
    CBinkBloc *Find(int id) const;
    bool Contains(const CBinkBloc *bloc) const;
    int GetBlocCount() const { return static_cast<int>(m_Blocs.size()); }
    void Process();
    // Every bloc copies its frame again, whole, at its next update.
    void ForceUpdate();
    // The blocks and widgets remove their own blocs on reset; one left over
    // (its owner gone without removing it) is deleted here, before the
    // engine's reset destroys the sprites it would still update.
    void OnCKReset();

private:
    struct Entry {
        int id = 0;
        std::unique_ptr<CBinkBloc> bloc;
    };
    std::vector<Entry> m_Blocs;
    int m_NextId = 1;
};

extern BinkManager g_BinkManager;
