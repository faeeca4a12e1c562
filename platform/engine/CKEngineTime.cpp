#include "engine/CKEngineTime.h"

#include "engine/CKContext.h"

// Until the time manager is part of the engine, hosts and tests step the
// media side with CKSoundManager::Advance.
float CKGetLastFrameMs(const CKContext *) {
    return 0.0f;
}
