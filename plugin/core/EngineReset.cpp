/*
 * Keeps one flag for the whole plug-in; each scope restores the value it found, so an inner scope
 * cannot end an outer one.
 */
#include "plugin/core/EngineReset.h"

namespace {

bool g_EngineResetting = false;

} // namespace

bool IsEngineResetting() {
    return g_EngineResetting;
}

CEngineResetScope::CEngineResetScope() : m_WasResetting(g_EngineResetting) {
    g_EngineResetting = true;
}

CEngineResetScope::~CEngineResetScope() {
    g_EngineResetting = m_WasResetting;
}

void ForgetEngineReset() {
    g_EngineResetting = false;
}
