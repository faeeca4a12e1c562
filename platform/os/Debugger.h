#pragma once
// Debugger output: what the game sends to a debugger goes to stderr and, while
// a test captures it, into a buffer the test reads back.

#include <string>
#include <string_view>

namespace os {

void OutputDebugString(std::string_view text);

// Starts (or restarts, emptying the buffer) capturing debugger output.
void BeginDebugCapture();
// Returns what was captured since the last call and keeps capturing.
std::string TakeDebugCapture();
void EndDebugCapture();

// Whether debugger output is echoed to stderr (on by default).
void SetDebugEcho(bool echo);

} // namespace os
