#include "plugin/media/SoundBackend.h"

// The engine stand-in does not offer wave sounds and their buffers yet: until
// it does, a context has no sound back end and the game plays no sound.
std::unique_ptr<CSoundBackend> MakeEngineSoundBackend(CKContext *) {
    return nullptr;
}
