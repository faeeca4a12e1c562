#pragma once
// Small helpers the character units share.

#include "plugin/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"
#include "os/Text.h"

#include <string_view>

// The frame's time in milliseconds; 0 without an engine.
inline float PersoFrameTime() {
    if (!g_NemoContext || !g_NemoContext->GetTimeManager())
        return 0.0f;
    return g_NemoContext->GetTimeManager()->GetLastDeltaTime();
}

// Names that become parts of file paths: no separators, no "..".
inline bool IsSafePathName(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Begins with the prefix, without regard to ASCII case.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && os::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
