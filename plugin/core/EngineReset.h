#pragma once
// Whether the engine context is being reset: true while the boot block's reset
// step runs the reset of every part. What the parts destroy then (interface
// pictures and sprites) is left to the engine, which clears it itself.

bool IsEngineResetting();

// Marks the engine reset for its lifetime.
class CEngineResetScope {
public:
    CEngineResetScope();
    ~CEngineResetScope();
    CEngineResetScope(const CEngineResetScope &) = delete;
    CEngineResetScope &operator=(const CEngineResetScope &) = delete;

private:
    bool m_WasResetting;
};

// Back to no reset under way; part of the core's globals reset.
void ForgetEngineReset();
