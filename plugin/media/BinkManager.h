#pragma once
// In-scene videos, each copied into its sprite frame by frame.

class BinkManager {
public:
    void Process();
    void ForceUpdate();
    // Videos in scenes belong to their compositions, which the engine's reset disposes of.
    void OnCKReset() {}
};

extern BinkManager g_BinkManager;
