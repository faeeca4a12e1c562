#pragma once
// What the characters' blocks share: finding the character of the target
// and reading their parameters.

#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/BlockDeclaration.h"

#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"

#include <string_view>

inline constexpr int kBlockDone = CKBR_OK;
inline constexpr int kBlockAgain = CKBR_ACTIVATENEXTFRAME;
inline constexpr int kNoCharacter = CKBR_OWNERERROR;
inline constexpr int kBadParameter = CKBR_PARAMETERERROR;

// The registered character named as the target (reported by the registry
// when it has none); null without a target.
inline CPerso *PersoOfTargetName(const CKBehavior *behavior) {
    CKBeObject *target = behavior->GetTarget();
    return target ? g_PersoManager.FindPersoNamed(target->GetName()) : nullptr;
}

// The target's registered character, silently; null when none.
inline CPerso *PersoOfTarget(const CKBehavior *behavior) {
    CKBeObject *target = behavior->GetTarget();
    return target && g_PersoManager.HasPersoCharacter(target) ? g_PersoManager.FindPersoCharacter(target)
                                                              : nullptr;
}

inline float InputFloat(const CKBehavior *behavior, int index, float fallback = 0.0f) {
    float value = fallback;
    return behavior->GetInputParameterValue(index, &value) == CK_OK ? value : fallback;
}

inline bool InputBool(const CKBehavior *behavior, int index, bool fallback = false) {
    int value = fallback ? 1 : 0;
    return behavior->GetInputParameterValue(index, &value) == CK_OK ? value != 0 : fallback;
}

inline VxVector InputVector(const CKBehavior *behavior, int index) {
    VxVector value;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// Whether a character's name is one of the heroine's ("Nirel", "Nirel2", ...).
inline bool StartsWithNirel(std::string_view name) {
    return name.substr(0, 5) == "Nirel";
}

// The name of the script the block runs in, for messages.
inline const char *OwnerScriptName(const CKBehavior *behavior) {
    const CKBehavior *script = behavior->GetOwnerScript();
    return script ? script->GetName() : "";
}
