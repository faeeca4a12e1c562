/*
 * Fetches the time manager's last frame duration, giving 0 without a context or manager.
 */
#include "engine/CKEngineTime.h"

#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

float CKGetLastFrameMs(const CKContext *context) {
    const CKTimeManager *time = context ? context->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}
