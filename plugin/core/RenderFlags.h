#pragma once
// The player render context's render options as the game switches them.

#include <cstdint>

inline constexpr std::uint32_t kRenderOptionsPlay = 0x293;
// Rendered but not presented: the frames that a save's thumbnail is taken from.
inline constexpr std::uint32_t kRenderOptionsInGameMenu = 0x213;
inline constexpr std::uint32_t kRenderOptionsCloseUp = 0x1293;
inline constexpr std::uint32_t kRenderOptionsWarp = 0x400;
inline constexpr std::uint32_t kRenderOptionsReset = 0x2b3;

// Play options, or the unpresented ones while a save's thumbnail is being
// taken (g_SaveShotState not Idle).
void RestoreRenderFlags();
void SetCloseUpRenderFlags();
