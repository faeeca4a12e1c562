#pragma once
// The game's screen: 800 x 600 pixels whatever the window or the display mode.
// The interface, the pan camera, the water and the player's render context
// all lay out on it.

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;
