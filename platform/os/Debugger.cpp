/*
 * Sends each text to stderr, to a capture buffer, to both or to neither, by two independent
 * switches held in one shared state.
 */
#include "os/Debugger.h"

#include <cstdio>

namespace os {

namespace {

struct DebugState {
    bool echo = true;
    bool capturing = false;
    std::string captured;
};

DebugState &State() {
    static DebugState state;
    return state;
}

} // namespace

void OutputDebugString(std::string_view text) {
    DebugState &state = State();
    if (state.echo) {
        // Written by length, as a string_view need not end in a null, and flushed so that the text
        // is out even if the program crashes next.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (state.capturing)
        state.captured.append(text);
}

void BeginDebugCapture() {
    State().capturing = true;
    State().captured.clear();
}

std::string TakeDebugCapture() {
    std::string taken;
    // The swap leaves the buffer empty and capturing unchanged.
    taken.swap(State().captured);
    return taken;
}

void EndDebugCapture() {
    State().capturing = false;
    State().captured.clear();
}

void SetDebugEcho(bool echo) {
    State().echo = echo;
}

} // namespace os
