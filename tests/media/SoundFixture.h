#pragma once
// A fresh sound world for each test: the fake back end installed, an engine
// context for the game globals, full volumes and an empty sound manager.

#include "FakeSoundBackend.h"

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "os/Random.h"
#include "plugin/core/Globals.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

// A new sound bound to the wave and handed to the sound manager (which plays it).
inline CMorvaneSound *AddNewSound(WaveHandle wave, const SoundOptions &options) {
    auto sound = std::make_unique<CMorvaneSound>();
    sound->Init(wave, options);
    return g_SoundManager.AddSound(std::move(sound));
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        SetSoundBackend(&backend);
        g_GameOptions.SetSoundVolume(10);
        g_GameOptions.SetMusicVolume(10);
        // As the engine's reset leaves it: full music volume, pausing allowed.
        g_SoundManager.OnCKReset();
    }
    // Steps the manager through frames of ms each.
    void Frames(int count, float ms) {
        for (int i = 0; i < count; ++i) {
            backend.Frame(ms);
            g_SoundManager.Process();
        }
    }
    // An entity of the fixture's context (made on first use).
    CK3dEntity *Entity(int n) {
        const std::string name = "Entity" + std::to_string(n);
        CKObject *entity = context.GetObjectByNameAndClass(name, CKCID_3DENTITY);
        if (!entity) {
            entity = context.CreateObject(CKCID_3DENTITY, name);
        }
        return CKCast<CK3dEntity>(entity, CKCID_3DENTITY);
    }

    DebugCapture capture;
    CKContext context;
    FakeSoundBackend backend;
    PluginGlobalsGuard globals;
};

} // namespace testing_support
