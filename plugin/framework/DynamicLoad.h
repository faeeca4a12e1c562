#pragma once
// Loading a composition into the running level as dynamic objects, and
// switching a script on or off in every scene of the level at once.

#include <cstdint>
#include <vector>

class CKBehavior;

// Loads "cmo\<fileName>" into the current level; on success the list holds the
// ids of every loaded object (its earlier content is dropped, not destroyed).
// On failure the list is left as it was.
bool LoadDynamic(const char *fileName, std::vector<std::uint32_t> &loaded);

// Scene flags of a script activated or deactivated in every scene.
inline constexpr std::uint32_t kSceneFlagsScriptActive = 1;
inline constexpr std::uint32_t kSceneFlagsScriptInactive = 0x10;

void SetScriptActiveInAllScenes(CKBehavior *script, bool activate);
