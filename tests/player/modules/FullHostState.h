#pragma once
// What the stand-in plug-in FullHost answers and records: every function of
// the host interface, with the requests a test sets and the calls it checks.

#include <map>
#include <string>
#include <vector>

struct FullHostState {
    // Answers.
    int binkRequested = 0;
    std::string binkName;
    float binkGain = 1.0f;
    int quitRequested = 0;
    bool pauseRequested = false;
    int sceneNumber = -1;
    bool cmoLoaded = false;
    bool pathsFound = true; // false: GetPathFromCPathManager answers null
    // Records.
    std::vector<std::string> calls; // "Name" or "Name(argument)"
    bool hasFocus = true;
    void *context = nullptr;
    void *window = nullptr;
    int version[4] = {};
    struct SubTitle {
        std::string text;
        int box = 0;
        float progress = 0;
        float duration = 0;
    };
    std::vector<SubTitle> subtitles; // every BltSubTitle
    // Answers (after the records: tests built before them still find those).
    std::map<std::string, std::string> gameStrings; // GetMvnGameString's answers ("" for others)
};

// Exported by FullHost.so: its one state object.
using FullHostStateProc = FullHostState *(*)();
