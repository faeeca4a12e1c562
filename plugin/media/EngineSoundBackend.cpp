#include "plugin/media/SoundBackend.h"

#include "plugin/framework/core/SceneLink.h"

// Until the engine build offers wave sounds, a context has no sound back end
// and the game plays no sound.
#if !__has_include("engine/CKSound.h")
std::unique_ptr<CSoundBackend> MakeEngineSoundBackend(CKContext *) {
    return nullptr;
}
#else

#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "engine/CKTimeManager.h"
#include "engine/VxSoundBuffer.h"

#include <unordered_map>

namespace {

// The camera the player's render context draws through; none before a
// script attaches one.
CKCamera *AttachedCamera(const CKRenderContext *renderContext) {
    return renderContext ? renderContext->GetAttachedCamera() : nullptr;
}

// A view of an engine buffer; the duplicate kind gives its buffer back to the
// engine sound manager when it goes.
class EngineBuffer : public CSoundBuffer {
public:
    EngineBuffer(VxSoundBuffer *buffer, CKSoundManager *owner) : m_Buffer(buffer), m_Owner(owner) {}
    ~EngineBuffer() override {
        if (m_Owner) {
            m_Owner->ReleaseSource(m_Buffer);
        }
    }
    EngineBuffer(const EngineBuffer &) = delete;
    EngineBuffer &operator=(const EngineBuffer &) = delete;

    VxSoundBuffer *Raw() const { return m_Buffer; }

    bool IsPlaying() const override { return m_Buffer->IsPlaying(); }
    std::uint32_t GetCurrentPosition() const override {
        std::uint32_t play = 0;
        std::uint32_t write = 0;
        m_Buffer->GetCurrentPosition(&play, &write);
        return play;
    }
    void SetCurrentPosition(std::uint32_t bytes) override { m_Buffer->SetCurrentPosition(bytes); }
    std::uint32_t GetFrequency() const override { return m_Buffer->GetFrequency(); }
    void SetFrequency(std::uint32_t hz) override { m_Buffer->SetFrequency(hz); }
    void SetVolume(int hundredths) override { m_Buffer->SetVolume(hundredths); }
    void Play(bool loop) override { m_Buffer->Play(loop ? kSoundPlayLooping : 0); }
    void Stop() override { m_Buffer->Stop(); }
    std::uint32_t GetSize() const override { return m_Buffer->GetCaps().bufferBytes; }
    std::span<const std::byte> Lock(std::uint32_t offset, std::uint32_t length) override {
        if (m_Locked) {
            return {};
        }
        const void *second = nullptr;
        std::uint32_t secondBytes = 0;
        if (!m_Buffer->Lock(offset, length, &m_First, &m_FirstBytes, &second, &secondBytes) || !m_First) {
            return {};
        }
        m_Second = second;
        m_SecondBytes = secondBytes;
        m_Locked = true;
        return {static_cast<const std::byte *>(m_First), m_FirstBytes};
    }
    bool Unlock() override {
        if (!m_Locked) {
            return false;
        }
        m_Locked = false;
        return m_Buffer->Unlock(m_First, m_FirstBytes, m_Second, m_SecondBytes);
    }
    bool Has3d() const override { return m_Buffer->Get3DBuffer() != nullptr; }
    void Set3dHeadRelative() override {
        m_Buffer->Get3DBuffer()->SetMode(VxSound3DBuffer::kModeHeadRelative);
    }
    void Set3dPosition(const SoundVector &p) override { m_Buffer->Get3DBuffer()->SetPosition(p.x, p.y, p.z); }
    void Set3dConeOrientation(const SoundVector &o) override {
        m_Buffer->Get3DBuffer()->SetConeOrientation(o.x, o.y, o.z);
    }

private:
    VxSoundBuffer *m_Buffer;
    CKSoundManager *m_Owner;
    bool m_Locked = false;
    const void *m_First = nullptr;
    std::uint32_t m_FirstBytes = 0;
    const void *m_Second = nullptr;
    std::uint32_t m_SecondBytes = 0;
};

class EngineSoundBackend : public CSoundBackend {
public:
    EngineSoundBackend(CKContext *context, CKSoundManager *manager)
        : m_Context(context), m_Manager(manager) {}

    static CKWaveSound *Wave(CKObject *object) { return CKCast<CKWaveSound>(object, CKCID_WAVESOUND); }

    float GetLastFrameMs() const override {
        const CKTimeManager *time = m_Context->GetTimeManager();
        return time ? time->GetLastDeltaTime() : 0.0f;
    }
    bool GetCameraRelativePosition(CK3dEntity *entity, SoundVector &position) const override {
        CKCamera *camera = AttachedCamera(m_Context->GetPlayerRenderContext());
        if (!camera || !entity) {
            return false;
        }
        VxVector p;
        entity->GetPosition(&p, camera);
        position = {p.x, p.y, p.z};
        return true;
    }
    bool HasCurrentCamera() const override {
        return AttachedCamera(m_Context->GetPlayerRenderContext()) != nullptr;
    }

    CKWaveSound *FindWave(std::string_view name) const override {
        return Wave(m_Context->GetObjectByNameAndClass(name, CKCID_WAVESOUND));
    }
    CKWaveSound *CreateWave(std::string_view name, bool dynamic) override {
        return Wave(m_Context->CreateObject(CKCID_WAVESOUND, name,
                                            dynamic ? CKDWORD{CK_OBJECTCREATION_DYNAMIC} : CKDWORD{0}));
    }
    void DestroyWave(CKWaveSound *wave) override {
        m_Sources.erase(wave->GetSource());
        m_Context->DestroyObject(wave);
    }
    std::vector<CKWaveSound *> ListWaves() const override {
        std::vector<CKWaveSound *> waves;
        for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND)) {
            if (CKWaveSound *wave = Wave(m_Context->GetObject(id))) {
                waves.push_back(wave);
            }
        }
        return waves;
    }
    std::string GetWaveName(CKWaveSound *wave) const override { return wave->Name(); }
    void SetWaveName(CKWaveSound *wave, std::string_view name) override { wave->SetName(name); }
    bool IsWaveMarkedForDeletion(CKWaveSound *wave) const override { return wave->IsToBeDeleted(); }
    std::uintptr_t GetWaveAppData(CKWaveSound *wave) const override {
        return reinterpret_cast<std::uintptr_t>(wave->GetAppData());
    }
    void SetWaveAppData(CKWaveSound *wave, std::uintptr_t value) override {
        wave->SetAppData(reinterpret_cast<void *>(value));
    }
    void AddWaveToLevelAndScene(CKWaveSound *wave) override {
        if (CKLevel *level = m_Context->GetCurrentLevel()) {
            level->AddObject(wave);
            if (CKScene *scene = level->GetCurrentScene()) {
                scene->AddObjectToScene(wave, true);
            }
        }
    }
    void AddWaveToEnteringScene(CKWaveSound *wave) override { GetSceneLink().AddObjectToScene(wave); }

    bool LoadWaveFile(CKWaveSound *wave, std::string_view fileName, bool streamed) override {
        return wave->Create(streamed, fileName) == CK_OK && wave->HasData();
    }
    bool CreateWaveSound(CKWaveSound *wave, int type, const WaveFormat &format,
                         std::span<const std::byte> pcm) override {
        CKWaveFormat engineFormat;
        engineFormat.sampleRate = format.sampleRate;
        engineFormat.channels = format.channels;
        engineFormat.bitsPerSample = format.bitsPerSample;
        engineFormat.blockAlign = format.channels * format.bitsPerSample / 8;
        engineFormat.bytesPerSecond = format.sampleRate * engineFormat.blockAlign;
        return wave->Create(type, engineFormat, pcm) == CK_OK;
    }
    bool IsWaveStreamed(CKWaveSound *wave) const override { return wave->IsStreamed(); }
    WaveFormat GetWaveFormat(CKWaveSound *wave) const override {
        CKWaveFormat format;
        wave->GetSoundFormat(format);
        return {format.sampleRate, format.channels, format.bitsPerSample};
    }
    std::uint32_t GetWaveSize(CKWaveSound *wave) const override {
        return wave->GetSource()->GetBufferBytes();
    }
    std::span<const std::byte> LockWave(CKWaveSound *wave) override {
        VxSoundBuffer *source = wave->GetSource();
        const void *first = nullptr;
        const void *second = nullptr;
        std::uint32_t firstBytes = 0;
        std::uint32_t secondBytes = 0;
        if (!source->Lock(0, source->GetBufferBytes(), &first, &firstBytes, &second, &secondBytes,
                          kSoundLockEntireBuffer) ||
            !first) {
            return {};
        }
        return {static_cast<const std::byte *>(first), firstBytes};
    }
    void UnlockWave(CKWaveSound *) override {}

    int GetWaveType(CKWaveSound *wave) const override { return wave->GetType(); }
    void SetWaveType(CKWaveSound *wave, int type) override { wave->SetType(type); }
    bool GetWaveLoopMode(CKWaveSound *wave) const override { return wave->GetLoopMode(); }
    void SetWaveLoopMode(CKWaveSound *wave, bool loop) override { wave->SetLoopMode(loop); }
    void SetWaveMinMaxDistance(CKWaveSound *wave, float minimum, float maximum) override {
        wave->SetMinMaxDistance(minimum, maximum, true);
    }
    void RewindWave(CKWaveSound *wave) override { wave->Rewind(); }
    void PlayWave(CKWaveSound *wave, float fadeInMs, float finalGain) override {
        wave->Play(fadeInMs, finalGain);
    }
    void SetWaveGain(CKWaveSound *wave, float gain) override { wave->SetGain(gain); }
    void SetWavePitch(CKWaveSound *wave, float factor) override { wave->SetPitch(factor); }
    float GetWaveLengthMs(CKWaveSound *wave) const override { return wave->GetSoundLength(); }
    std::uint32_t GetWavePlayPosition(CKWaveSound *wave) const override {
        const int position = wave->GetPlayPosition();
        return position > 0 ? static_cast<std::uint32_t>(position) : 0u;
    }
    bool IsWavePaused(CKWaveSound *wave) const override { return wave->IsPaused(); }
    void PositionWave(CKWaveSound *wave, CK3dEntity *entity) override {
        wave->PositionSound(entity, nullptr, nullptr, false);
    }
    CSoundBuffer *GetWaveSource(CKWaveSound *wave) override {
        VxSoundBuffer *source = wave->GetSource();
        if (!source) {
            return nullptr;
        }
        auto &view = m_Sources[source];
        if (!view) {
            view = std::make_unique<EngineBuffer>(source, nullptr);
        }
        return view.get();
    }

    std::unique_ptr<CSoundBuffer> DuplicateSource(CKWaveSound *wave) override {
        VxSoundBuffer *copy = m_Manager->DuplicateSource(wave->GetSource());
        if (!copy) {
            return nullptr;
        }
        return std::make_unique<EngineBuffer>(copy, m_Manager);
    }
    void PlayBuffer(CSoundBuffer &buffer, bool loop) override {
        m_Manager->Play(nullptr, static_cast<EngineBuffer &>(buffer).Raw(), loop);
    }
    void StopWaveSource(CKWaveSound *wave) override { m_Manager->Stop(wave, wave->GetSource()); }
    void RestartWaveSourceAt(CKWaveSound *wave, std::uint32_t position) override {
        m_Manager->PlayAt(wave, wave->GetSource(), static_cast<int>(position));
    }
    void NotifyPause() override { m_Manager->OnCKPause(); }
    void NotifyPlay() override { m_Manager->OnCKPlay(); }
    // The stand-in has no listener or streaming settings to tune and advances
    // its buffers every frame by itself.
    void SetListenerSettings(const float *, int, std::uint32_t) override {}
    void SetSecondSetting(int) override {}
    void ProcessStep() override {}

private:
    CKContext *m_Context;
    CKSoundManager *m_Manager;
    std::unordered_map<VxSoundBuffer *, std::unique_ptr<EngineBuffer>> m_Sources;
};

} // namespace

std::unique_ptr<CSoundBackend> MakeEngineSoundBackend(CKContext *context) {
    CKSoundManager *manager = context ? context->GetSoundManager() : nullptr;
    if (!manager) {
        return nullptr;
    }
    return std::make_unique<EngineSoundBackend>(context, manager);
}

#endif
