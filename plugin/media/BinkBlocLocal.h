#pragma once
// What the video blocks share: the bloc a block plays lives in g_BinkManager,
// and the block keeps its id (0: none) in a local declared as a pointer,
// never the bloc's address.

#include "plugin/media/BinkManager.h"

#include "engine/CKBehavior.h"
#include "engine/CKTypes.h"

#include <cstdint>

inline int BinkBlocId(const CKBehavior *behavior, int local) {
    std::uintptr_t id = 0;
    behavior->GetLocalParameterValue(local, &id);
    return static_cast<int>(id);
}

inline void SetBinkBlocId(CKBehavior *behavior, int local, int id) {
    const auto value = static_cast<std::uintptr_t>(id);
    static_assert(sizeof value == sizeof(void *), "the local is declared as a pointer");
    behavior->SetLocalParameterValue(local, &value, sizeof value);
}

inline void DropBinkBloc(CKBehavior *behavior, int local) {
    g_BinkManager.RemoveBink(BinkBlocId(behavior, local));
    SetBinkBlocId(behavior, local, 0);
}

// The callback messages on which a video block lets its bloc go: the block
// or its script ends, moves or starts again.
inline bool EndsBinkBloc(CKDWORD message) {
    switch (message) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORLOAD:
    case CKM_BEHAVIORNEWSCENE:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        return true;
    default:
        return false;
    }
}
