#pragma once
// What the stand-in plug-in PartialHost records of the calls it receives.

#include <string>

struct PartialHostState {
    int binkRequested = 2;
    float binkGain = 0.5f;
    std::string prefix;
    int version[4] = {};
    std::string subtitle;
    int subtitleBox = -1;
    float subtitleProgress = -1.0f;
    float subtitleDuration = -1.0f;
    int calls = 0;
};

// Exported by PartialHost.so: its one state object.
using TestHostStateProc = PartialHostState *(*)();
