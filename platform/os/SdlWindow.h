#pragma once
// The SDL2 window back end: a real window with the mouse, the keyboard, the
// wheel and game pads, producing the same messages, key states and cursor
// positions as the headless back end (HeadlessWindow.h), and playing an input
// script as well, so that a scripted run can be watched.
//
// The game's frame keeps its size and proportions: a full-screen window
// covers the screen with the frame scaled to fit and black bars beside it, and
// mouse positions are given in the frame's pixels whatever the window's size.

#include "os/HeadlessWindow.h"

#include <memory>
#include <string>

namespace os {

// Starts SDL's video and joystick parts; null with the reason in failure when
// they cannot start (no display, no driver).
std::unique_ptr<WindowBackend> MakeSdlWindowBackend(InputScript script, std::string &failure);

// The program's choice: MORVANE_WINDOW=headless or sdl forces one; otherwise
// SDL when a display is there (X11 or Wayland), headless when not. Either way
// with the script MORVANE_INPUT_SCRIPT names. When SDL was wanted and failed,
// the back end is headless and note says why, in one line.
std::unique_ptr<WindowBackend> MakeWindowBackendForScreen(std::string &note);

} // namespace os
