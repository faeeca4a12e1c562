/*
 * Connects the game's sound interface to the engine's sound manager, wave objects and buffers.
 * Without the engine's sound header only a factory that returns null is built. With it, a wave
 * travels as its object id and is looked up again on each use, so a wave that is gone gives a
 * neutral answer such as 0, false or an empty name instead of a dangling pointer. Buffers reach
 * the game as EngineBuffer objects: views of a wave's own source, kept in a map by wave id, or
 * duplicates that the caller owns.
 */
#include "plugin/media/SoundBackend.h"

#include "plugin/core/SceneLink.h"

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
    // The owner decides the kind: null makes a plain view of a buffer that belongs to a wave, a
    // manager makes a duplicate that the destructor gives back to it.
    EngineBuffer(VxSoundBuffer *buffer, CKSoundManager *owner) : m_Buffer(buffer), m_Owner(owner) {}
    ~EngineBuffer() override {
        if (m_Owner) {
            m_Owner->ReleaseSource(m_Buffer);
        }
    }
    // A copy of a duplicate would give the same buffer back to the manager twice.
    EngineBuffer(const EngineBuffer &) = delete;
    EngineBuffer &operator=(const EngineBuffer &) = delete;

    VxSoundBuffer *Raw() const { return m_Buffer; }

    bool IsPlaying() const override { return m_Buffer->IsPlaying(); }
    // The engine reports a play and a write position together; only the play position is passed
    // on.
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
    // Holds one lock at a time: until Unlock, a further call gets an empty span. The engine can
    // hand the range back in two parts and only the first is returned, so the span may be shorter
    // than the length asked for; callers must go by its size.
    std::span<const std::byte> Lock(std::uint32_t offset, std::uint32_t length) override {
        if (m_Locked) {
            return {};
        }
        const void *second = nullptr;
        std::uint32_t secondBytes = 0;
        if (!m_Buffer->Lock(offset, length, &m_First, &m_FirstBytes, &second, &secondBytes) || !m_First) {
            return {};
        }
        // The second part is remembered only because Unlock has to give both parts back to the
        // engine.
        m_Second = second;
        m_SecondBytes = secondBytes;
        m_Locked = true;
        return {static_cast<const std::byte *>(m_First), m_FirstBytes};
    }
    bool Unlock() override {
        if (!m_Locked) {
            return false;
        }
        // Cleared before the engine is asked, so a failed unlock is reported but does not block
        // the next Lock.
        m_Locked = false;
        return m_Buffer->Unlock(m_First, m_FirstBytes, m_Second, m_SecondBytes);
    }
    bool Has3d() const override { return m_Buffer->Get3DBuffer() != nullptr; }
    // Has3d must be true before this or either of the two setters below is called: they use the 3D
    // buffer without checking it.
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

// A wave's handle is its object id: the context never gives an id twice.
class EngineSoundBackend : public CSoundBackend {
public:
    EngineSoundBackend(CKContext *context, CKSoundManager *manager)
        : m_Context(context), m_Manager(manager) {}

    // A null wave becomes handle 0, the value the class uses for no wave.
    static WaveHandle Handle(const CKWaveSound *wave) { return {wave ? wave->GetID() : 0}; }
    // Null when the object is gone or the id belongs to an object of another class. The wave
    // methods below rely on this check, so a handle may outlive its wave.
    CKWaveSound *Wave(WaveHandle wave) const {
        return CKCast<CKWaveSound>(m_Context->GetObject(wave.value), CKCID_WAVESOUND);
    }

    float GetLastFrameMs() const override {
        const CKTimeManager *time = m_Context->GetTimeManager();
        return time ? time->GetLastDeltaTime() : 0.0f;
    }
    // False, with the position left as it was, when no camera is attached or there is no entity.
    bool GetCameraRelativePosition(CK3dEntity *entity, SoundVector &position) const override {
        CKCamera *camera = AttachedCamera(m_Context->GetPlayerRenderContext());
        if (!camera || !entity) {
            return false;
        }
        VxVector p;
        // Passing the camera as the reference gives the position in the camera's own frame instead
        // of the world's.
        entity->GetPosition(&p, camera);
        position = {p.x, p.y, p.z};
        return true;
    }
    bool HasCurrentCamera() const override {
        return AttachedCamera(m_Context->GetPlayerRenderContext()) != nullptr;
    }

    WaveHandle FindWave(std::string_view name) const override {
        return Handle(
            CKCast<CKWaveSound>(m_Context->GetObjectByNameAndClass(name, CKCID_WAVESOUND), CKCID_WAVESOUND));
    }
    WaveHandle CreateWave(std::string_view name, bool dynamic) override {
        return Handle(CKCast<CKWaveSound>(
            m_Context->CreateObject(CKCID_WAVESOUND, name,
                                    dynamic ? CKDWORD{CK_OBJECTCREATION_DYNAMIC} : CKDWORD{0}),
            CKCID_WAVESOUND));
    }
    void DestroyWave(WaveHandle wave) override {
        // The view goes first, since it points at the buffer of the wave about to be destroyed.
        // Pointers that GetWaveSource returned for this wave are invalid from here on.
        m_Sources.erase(wave.value);
        m_Context->DestroyObject(wave.value);
    }
    WaveHandle WaveOfObject(CKWaveSound *wave) const override { return Handle(wave); }
    std::vector<WaveHandle> ListWaves() const override {
        std::vector<WaveHandle> waves;
        for (CK_ID id : m_Context->GetObjectsListByClassID(CKCID_WAVESOUND)) {
            waves.push_back({id});
        }
        return waves;
    }
    std::string GetWaveName(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w ? w->Name() : std::string();
    }
    void SetWaveName(WaveHandle wave, std::string_view name) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetName(name);
        }
    }
    // A wave that is gone is as good as deleted.
    bool IsWaveMarkedForDeletion(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return !w || w->IsToBeDeleted();
    }
    // The engine's application data is a pointer, used here to carry a plain integer;
    // SetWaveAppData stores it with the opposite cast. A result of 0 can mean either that nothing
    // is stored or that the wave is gone.
    std::uintptr_t GetWaveAppData(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w ? reinterpret_cast<std::uintptr_t>(w->GetAppData()) : 0;
    }
    void SetWaveAppData(WaveHandle wave, std::uintptr_t value) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetAppData(reinterpret_cast<void *>(value));
        }
    }
    void AddWaveToLevelAndScene(WaveHandle wave) override {
        CKWaveSound *w = Wave(wave);
        CKLevel *level = m_Context->GetCurrentLevel();
        if (!w || !level) {
            return;
        }
        level->AddObject(w);
        // With no current scene the wave still joins the level.
        if (CKScene *scene = level->GetCurrentScene()) {
            scene->AddObjectToScene(w, true);
        }
    }
    void AddWaveToLevel(WaveHandle wave) override {
        CKWaveSound *w = Wave(wave);
        if (CKLevel *level = m_Context->GetCurrentLevel(); w && level) {
            level->AddObject(w);
        }
    }
    void AddWaveToEnteringScene(WaveHandle wave) override {
        if (CKWaveSound *w = Wave(wave)) {
            // The scene is picked by the scene link, not taken from the level as in
            // AddWaveToLevelAndScene.
            GetSceneLink().AddObjectToScene(w);
        }
    }

    bool LoadWaveFile(WaveHandle wave, std::string_view fileName, bool streamed) override {
        CKWaveSound *w = Wave(wave);
        // Succeeds only if the wave also holds data afterwards; a creation that reports success
        // but leaves the wave empty counts as a failure.
        return w && w->Create(streamed, fileName) == CK_OK && w->HasData();
    }
    bool CreateWaveSound(WaveHandle wave, int type, const WaveFormat &format,
                         std::span<const std::byte> pcm) override {
        CKWaveSound *w = Wave(wave);
        if (!w) {
            return false;
        }
        CKWaveFormat engineFormat;
        engineFormat.sampleRate = format.sampleRate;
        engineFormat.channels = format.channels;
        engineFormat.bitsPerSample = format.bitsPerSample;
        // The engine wants the derived sizes too. For 16-bit stereo a block is 2 * 16 / 8 = 4
        // bytes, and at 44100 Hz that makes 176400 bytes a second.
        engineFormat.blockAlign = format.channels * format.bitsPerSample / 8;
        engineFormat.bytesPerSecond = format.sampleRate * engineFormat.blockAlign;
        return w->Create(type, engineFormat, pcm) == CK_OK;
    }
    bool IsWaveStreamed(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w && w->IsStreamed();
    }
    WaveFormat GetWaveFormat(WaveHandle wave) const override {
        // For a wave that is gone, the values of a freshly made CKWaveFormat are returned.
        CKWaveFormat format;
        if (const CKWaveSound *w = Wave(wave)) {
            w->GetSoundFormat(format);
        }
        return {format.sampleRate, format.channels, format.bitsPerSample};
    }
    std::uint32_t GetWaveSize(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w ? w->GetSource()->GetBufferBytes() : 0;
    }
    std::span<const std::byte> LockWave(WaveHandle wave) override {
        CKWaveSound *w = Wave(wave);
        if (!w) {
            return {};
        }
        VxSoundBuffer *source = w->GetSource();
        const void *first = nullptr;
        const void *second = nullptr;
        std::uint32_t firstBytes = 0;
        std::uint32_t secondBytes = 0;
        // Asks for the whole buffer from offset 0, so all of the sound is expected in the first
        // part; the second part is not returned. A failed lock gives an empty span.
        if (!source->Lock(0, source->GetBufferBytes(), &first, &firstBytes, &second, &secondBytes,
                          kSoundLockEntireBuffer) ||
            !first) {
            return {};
        }
        return {static_cast<const std::byte *>(first), firstBytes};
    }
    void UnlockWave(WaveHandle) override {}

    int GetWaveType(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w ? w->GetType() : 0;
    }
    void SetWaveType(WaveHandle wave, int type) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetType(type);
        }
    }
    bool GetWaveLoopMode(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w && w->GetLoopMode();
    }
    void SetWaveLoopMode(WaveHandle wave, bool loop) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetLoopMode(loop);
        }
    }
    void SetWaveMinMaxDistance(WaveHandle wave, float minimum, float maximum) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetMinMaxDistance(minimum, maximum, true);
        }
    }
    void RewindWave(WaveHandle wave) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->Rewind();
        }
    }
    void PlayWave(WaveHandle wave, float fadeInMs, float finalGain) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->Play(fadeInMs, finalGain);
        }
    }
    void SetWaveGain(WaveHandle wave, float gain) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetGain(gain);
        }
    }
    void SetWavePitch(WaveHandle wave, float factor) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->SetPitch(factor);
        }
    }
    float GetWaveLengthMs(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w ? w->GetSoundLength() : 0.0f;
    }
    std::uint32_t GetWavePlayPosition(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        const int position = w ? w->GetPlayPosition() : 0;
        // The engine's position is signed and the result is not: a negative one becomes 0, where a
        // bare cast would turn -1 into 4294967295.
        return position > 0 ? static_cast<std::uint32_t>(position) : 0u;
    }
    bool IsWavePaused(WaveHandle wave) const override {
        const CKWaveSound *w = Wave(wave);
        return w && w->IsPaused();
    }
    void PositionWave(WaveHandle wave, CK3dEntity *entity) override {
        if (CKWaveSound *w = Wave(wave)) {
            w->PositionSound(entity, nullptr, nullptr, false);
        }
    }
    // The view stays the property of this back end, so the caller must not delete it. It lives
    // until the wave is destroyed through DestroyWave or a later call finds that the source has
    // changed, so it is better asked for again than kept.
    CSoundBuffer *GetWaveSource(WaveHandle wave) override {
        CKWaveSound *w = Wave(wave);
        VxSoundBuffer *source = w ? w->GetSource() : nullptr;
        if (!source) {
            return nullptr;
        }
        // Loading a file gives the wave a new source: the view follows it. (A
        // view whose old source's memory went to the new one wraps the right
        // buffer either way.)
        auto &view = m_Sources[wave.value];
        if (!view || view->Raw() != source) {
            // No owner is given, because the source belongs to the wave and must not be released
            // with the view.
            view = std::make_unique<EngineBuffer>(source, nullptr);
        }
        return view.get();
    }

    // Each call makes a new buffer that belongs to the caller and goes back to the engine when the
    // returned object is destroyed. Null when the wave is gone or the engine makes no copy.
    std::unique_ptr<CSoundBuffer> DuplicateSource(WaveHandle wave) override {
        CKWaveSound *w = Wave(wave);
        VxSoundBuffer *copy = w ? m_Manager->DuplicateSource(w->GetSource()) : nullptr;
        if (!copy) {
            return nullptr;
        }
        // The manager is passed as owner, which makes the destructor release the copy; it must
        // therefore outlive the returned buffer.
        return std::make_unique<EngineBuffer>(copy, m_Manager);
    }
    void PlayBuffer(CSoundBuffer &buffer, bool loop) override {
        // The buffer is played without a wave. The cast is unchecked, so only buffers that came
        // from this back end may be passed in.
        m_Manager->Play(nullptr, static_cast<EngineBuffer &>(buffer).Raw(), loop);
    }
    void StopWaveSource(WaveHandle wave) override {
        if (CKWaveSound *w = Wave(wave)) {
            // Stops the wave's own source only; duplicates made from it are separate buffers and
            // are not named here.
            m_Manager->Stop(w, w->GetSource());
        }
    }
    void RestartWaveSourceAt(WaveHandle wave, std::uint32_t position) override {
        if (CKWaveSound *w = Wave(wave)) {
            m_Manager->PlayAt(w, w->GetSource(), static_cast<int>(position));
        }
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
    // Keyed by wave id. An entry whose wave was destroyed elsewhere may stay behind, but it is
    // never handed out: GetWaveSource looks the wave up first, and its id does not come back.
    std::unordered_map<CK_ID, std::unique_ptr<EngineBuffer>> m_Sources; // views of the waves' own buffers
};

} // namespace

// Null without a context or sound manager, the same answer as in a build without wave sounds, so
// callers have one case to handle. The back end keeps both as plain pointers, so they must outlive
// it.
std::unique_ptr<CSoundBackend> MakeEngineSoundBackend(CKContext *context) {
    CKSoundManager *manager = context ? context->GetSoundManager() : nullptr;
    if (!manager) {
        return nullptr;
    }
    return std::make_unique<EngineSoundBackend>(context, manager);
}

#endif
