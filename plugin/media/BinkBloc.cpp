/*
 * Plays Bink videos as moving pieces of a scene. CBinkBloc opens the video, from the big file when
 * that is open and from disk otherwise, and holds the state its two kinds share. CBinkAnimBloc
 * decodes up to the frame that the elapsed time asks for and copies it into its own sprite or a
 * given texture. CBinkWaterBloc cross-fades successive frames over three sprites that swap roles.
 * A bloc is loaded first and then updated once per rendered frame; after a failed load Update does
 * nothing.
 */
#include "plugin/media/BinkBloc.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"
#include "engine/CKTimeManager.h"
#include "engine/VxBigFile.h"
#include "engine/VxColor.h"
#include "os/Paths.h"
#include "plugin/core/Globals.h"
#include "plugin/media/BinkCopy.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Open flags by kind of bloc and by source: the memory sets go to BinkOpenMemory, the disk sets to
// BinkOpen.
constexpr std::uint32_t kAnimFromMemory = 0x04101000;
constexpr std::uint32_t kAnimFromDisk = 0x00103000;
constexpr std::uint32_t kWaterFromMemory = 0x04181000;
constexpr std::uint32_t kWaterFromDisk = 0x00183000;

// In milliseconds, like FramePeriod. Without a context or time manager it is 0, and playback
// stands still.
float LastFrameDuration() {
    CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    return time ? time->GetLastDeltaTime() : 0.0f;
}

// Video volume of a gain: 0 (also for NaN) to 32768.
std::int32_t VideoVolume(float gain) {
    const float volume = gain * 32768.0f;
    // Written as a negated test because comparisons with NaN are false. A gain of 0.5 passes and
    // gives 16384.
    if (!(volume > 0.0f))
        return 0;
    return volume >= 32768.0f ? 32768 : static_cast<std::int32_t>(volume);
}

void ExcludeFromFog(CKBeObject *object) {
    CKAttributeManager *attributes = g_NemoContext ? g_NemoContext->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    // Looked up by name first and registered only when missing, so that the blocs share one
    // attribute type. A negative type means there is none.
    CKAttributeType fog = attributes->GetAttributeTypeByName("ExcludeFromFog2");
    if (fog < 0)
        fog = attributes->RegisterNewAttributeType("ExcludeFromFog2", CKPGUID_NONE, CKCID_RENDEROBJECT, 0x20);
    if (fog >= 0)
        object->SetAttribute(fog);
}

void AddToLevelAndScene(CKObject *object) {
    CKLevel *level = g_NemoContext ? g_NemoContext->GetCurrentLevel() : nullptr;
    if (!level)
        return;
    level->AddObject(object);
    if (CKScene *scene = level->GetCurrentScene())
        scene->AddObjectToScene(object, true);
}

CKSprite *CreateSprite(const std::string &name) {
    if (!g_NemoContext)
        return nullptr;
    return CKCast<CKSprite>(g_NemoContext->CreateObject(CKCID_SPRITE, name, CK_OBJECTCREATION_DYNAMIC),
                            CKCID_SPRITE);
}

void DestroyObject(CKObject *object) {
    if (object && g_NemoContext)
        g_NemoContext->DestroyObject(object);
}

bool HasAlphaPlane(HBINK bink) {
    return bink && (bink->OpenFlags & BINKALPHA) != 0;
}

// The part of a game path after its last "\".
std::string FileNameOf(const std::string &path) {
    // Big-file entries are looked up by bare name: "Video\Pack3\AB31.bik" becomes "AB31.bik". A
    // path without a backslash is used whole.
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Video\Pack%i\%s".
std::string PackPath(int pack, const std::string &name) {
    return "Video\\Pack" + std::to_string(pack) + "\\" + name;
}

void AppendExtension(std::string &name) {
    if (name.find(".bik") == std::string::npos)
        name += ".bik";
}

} // namespace

// Adding half the divisor rounds to nearest. Source and target widths are equal here, so a
// non-negative x comes back unchanged: 10 gives 8400 / 800 = 10.
int BlocPixelX(int x) {
    return (x * 800 + 400) / 800;
}

int BlocPixelY(int y) {
    return (y * 600 + 300) / 600;
}

// ---------------------------------------------------------------- CBinkBloc

CBinkBloc::CBinkBloc(std::string_view name, int x, int y, int zOrder, int frameRate)
    : m_Name(name), m_X(x), m_Y(y), m_ZOrder(zOrder), m_FrameRate(frameRate) {}

// The derived destructors run first and call their own Close, which also destroys their sprites;
// this one covers the video alone.
CBinkBloc::~CBinkBloc() {
    CloseVideo();
}

void CBinkBloc::SetPosition(int x, int y) {
    m_X = x;
    m_Y = y;
}

void CBinkBloc::SetZOrder(int z) {
    m_ZOrder = z;
}

int CBinkBloc::GetCurrentFrame() {
    return m_CurrentFrame;
}

int CBinkBloc::GetFrameCount() {
    return m_Bink ? m_FrameCount : -1;
}

// The request is kept until CBinkAnimBloc::Update takes it up, which then copies the whole picture
// even if no new frame is due.
void CBinkBloc::ForceUpdate() {
    m_ForceUpdate = true;
}

const std::string &CBinkBloc::GetName() {
    return m_Name;
}

int CBinkBloc::GetState() {
    return m_State;
}

// On success m_Bink is open and m_FrameCount is set. On failure the matching text is reported, the
// state becomes kBlocFailed and the result is false; each of the three texts must take exactly one
// string.
bool CBinkBloc::OpenVideo(const std::string &path, std::uint32_t memoryFlags, std::uint32_t diskFlags,
                          const char *notInBigFile, const char *shortRead, const char *openFailed) {
    // A forced rate of 0 or less would make the frame period divide by zero:
    // such a bloc plays at the file's own rate.
    if (m_FrameRate > 0)
        BinkSetFrameRate(static_cast<std::uint32_t>(m_FrameRate), 1);
    else
        BinkSetFrameRate(0, 0);
    // While the big file is open it is the only source: an entry missing there fails the load and
    // is not looked for on disk.
    if (g_GameBigFile && g_GameBigFile->IsOpen()) {
        const std::string entry = FileNameOf(path);
        if (!g_GameBigFile->Contains(entry)) {
            Assert(notInBigFile, entry.c_str());
            m_State = kBlocFailed;
            return false;
        }
        auto bytes = g_GameBigFile->ReadEntry(entry);
        if (!bytes) {
            Assert(shortRead, entry.c_str());
            m_State = kBlocFailed;
            return false;
        }
        // The bytes go into the member before opening, because the decoder reads from them for as
        // long as the video is open.
        m_FileData = std::move(*bytes);
        m_Bink = BinkOpenMemory(m_FileData, memoryFlags);
    } else if (auto file = os::ResolvePathWithin(path, std::filesystem::current_path())) {
        m_Bink = BinkOpen(*file, diskFlags);
    }
    if (!m_Bink) {
        Assert(openFailed, path.c_str());
        m_FileData.clear();
        m_State = kBlocFailed;
        return false;
    }
    m_FrameCount = static_cast<int>(m_Bink->Frames);
    return true;
}

void CBinkBloc::CloseVideo() {
    // The decoder is closed before its bytes are freed, since a video opened from memory still
    // refers to them.
    BinkClose(m_Bink);
    m_Bink = nullptr;
    m_FileData.clear();
    // clear alone keeps the capacity, which for a whole video file is worth giving back.
    m_FileData.shrink_to_fit();
}

// Milliseconds per frame, at least 1 because both Update methods divide by it; also 1 when no
// video is open.
int CBinkBloc::FramePeriod() const {
    if (!m_Bink || m_Bink->FrameRate == 0)
        return 1;
    // Whole-number steps: 2997 over 100 gives 29 frames a second and 1000 / 29 = 34 ms. A rate of
    // 1 over 2 gives 0 a second, so the exact form is used: 1000 * 2 / 1 = 2000 ms.
    const std::uint32_t divisor = std::max<std::uint32_t>(m_Bink->FrameRateDiv, 1);
    const std::uint32_t perSecond = m_Bink->FrameRate / divisor;
    // Below one frame a second the whole-number rate would be 0: count the
    // period from the exact rate instead.
    const std::uint64_t period =
        perSecond > 0 ? 1000u / perSecond : std::uint64_t{1000} * divisor / m_Bink->FrameRate;
    return static_cast<int>(std::clamp<std::uint64_t>(period, 1, 0x7FFFFFFF));
}

// ------------------------------------------------------------ CBinkAnimBloc

CBinkAnimBloc::CBinkAnimBloc(std::string_view name, int x, int y, int frameRate, bool playOnce,
                             bool backwards, int zOrder, CKTexture *texture, bool followLayer, int layer)
    : CBinkBloc(name, x, y, zOrder, frameRate), m_Backwards(backwards), m_PlayOnce(playOnce),
      m_FollowLayer(followLayer), m_Layer(layer), m_Texture(texture) {}

CBinkAnimBloc::~CBinkAnimBloc() {
    Close();
}

// Derives the file from the bloc's name, whose third character picks the pack. "AB3x" becomes
// "Video\Pack3\AB3x.bik", or "Video\Pack3\AB3x_r.bik" when played backwards.
void CBinkAnimBloc::Open(std::string_view name) {
    std::string file(name);
    if (m_Backwards) {
        const std::size_t slash = file.find_last_of("\\/");
        if (slash != std::string::npos)
            file.erase(0, slash + 1);
        const std::size_t dot = file.find_last_of('.');
        // The suffix goes in front of an extension: "AB3x.bik" becomes "AB3x_r.bik".
        file = dot == std::string::npos ? file + "_r" : file.substr(0, dot) + "_r" + file.substr(dot);
    }
    const bool prefix =
        file.size() >= 2 && (file[0] == 'a' || file[0] == 'A') && (file[1] == 'b' || file[1] == 'B');
    // The pack digit must be one of the five packs, or the path would name a
    // folder that does not exist.
    if (!prefix || file.size() < 3 || file[2] < '1' || file[2] > '5') {
        Assert("BinkAnimBloc: The name '%s' should begin by 'AB'", file.c_str());
        m_State = kBlocFailed;
        return;
    }
    const int pack = file[2] - '0';
    AppendExtension(file);
    LoadBink(PackPath(pack, file));
}

// Without the naming rules the name is used as the path itself: no pack is derived and no reversed
// file is chosen.
bool CBinkAnimBloc::Load(bool namingRules) {
    if (namingRules)
        Open(m_Name);
    else
        LoadBink(m_Name);
    return m_State != kBlocFailed;
}

void CBinkAnimBloc::LoadBink(const std::string &path) {
    if (!OpenVideo(path, kAnimFromMemory, kAnimFromDisk,
                   "CBinkAnimBloc::LoadBink: cannot find animbloc '%s' in bigfile.",
                   "CBinkAnimBloc::LoadBink: cannot load correctly animbloc '%s' in bigfile.",
                   "CBinkAnimBloc: failed to load '%s'"))
        return;
    ApplyVolume();
    BinkSummary summary;
    BinkGetSummary(m_Bink, &summary);
    // Decoded during the load, so that the sprite or texture has a picture before the first
    // Update.
    BinkDoFrame(m_Bink);
    if (CKTexture *texture = m_Texture) {
        // The first frame goes where the later ones go.
        BinkToTexture(g_NemoContext, m_Bink, texture, BINKCOPYALL, m_X, m_Y);
    } else {
        CKSprite *sprite = CreateSprite(path);
        if (!sprite) {
            Assert("BinkAnimBloc: Could not create a sprite to hold the bink!");
            // The video stays open until Close; the failed state keeps Update away from it.
            m_State = kBlocFailed;
            return;
        }
        m_Sprite = sprite;
        SetUpSprite(summary);
        BinkToSprites(g_NemoContext, m_Bink, sprite, BINKCOPYALL);
    }
    // Update's targets start at 1, so a last frame of 0 keeps the first Update from taking its
    // target for a wrap.
    m_LastFrame = 0;
    m_CopyFlags = 0;
    m_State = kBlocPlaying;
    m_CurrentFrame = 1;
    m_ForceUpdate = false;
}

void CBinkAnimBloc::SetUpSprite(const BinkSummary &summary) {
    CKSprite *sprite = m_Sprite;
    ExcludeFromFog(sprite);
    const bool alpha = HasAlphaPlane(m_Bink);
    // 16-bit formats save memory at 16-bit depth or the lowest detail level. A video with alpha
    // then keeps a single alpha bit, one without spends the bits on colour.
    const bool low = g_GameOptions.GetBitDepth() == 16 || g_GameOptions.GetDetailLevel() == 0;
    sprite->SetDesiredVideoFormat(low ? (alpha ? kVideoFormatArgb1555 : kVideoFormatRgb565)
                                      : kVideoFormatArgb8888);
    sprite->SetBlending(alpha);
    sprite->SetSystemCaching(2);
    sprite->Create(static_cast<int>(summary.Width), static_cast<int>(summary.Height), 32, 0);
    sprite->SystemToVideoMemory(g_NemoContext->GetPlayerRenderContext());
    float x = 0, y = 0;
    ScreenPosition(x, y);
    sprite->SetRect(
        VxRect(x, y, x + static_cast<float>(summary.Width), y + static_cast<float>(summary.Height)));
    sprite->Show();
    // The sign of the z order chooses the side: 5 is order 5 in the background, -5 is order 5 in
    // the foreground.
    sprite->SetZOrder(std::abs(m_ZOrder));
    sprite->SetBackground(m_ZOrder >= 0);
    sprite->SetPickable(false);
    AddToLevelAndScene(sprite);
}

void CBinkAnimBloc::ScreenPosition(float &x, float &y) const {
    x = static_cast<float>(BlocPixelX(m_X));
    y = static_cast<float>(BlocPixelY(m_Y));
    // A bloc tied to a layer moves with that layer's offset, but only while the scene can scroll;
    // otherwise it stays at its fixed place.
    if (m_FollowLayer && g_PanManager.IsScrollable()) {
        x += g_MultiPanEffectManager.GetSpriteOffsetX(m_Layer);
        y += g_MultiPanEffectManager.GetSpriteOffsetY(m_Layer);
    }
}

void CBinkAnimBloc::ApplyVolume() {
    // The sound setting is read on each call, at load and at each refresh, so a change is heard
    // from the next refreshed frame.
    BinkSetVolume(m_Bink, 0, VideoVolume(g_GameOptions.GetSoundGain() * m_Volume));
}

void CBinkAnimBloc::Update() {
    if (m_State == kBlocFailed || !m_Bink)
        return;
    // The result is not used: the elapsed time, not the decoder, decides which frame is due.
    BinkWait(m_Bink);
    const int period = FramePeriod();
    m_CopyFlags = 0;
    const int frameCount = std::max(m_FrameCount, 1);
    // Frames count from 1. With 100 ms elapsed, a 33 ms period and 50 frames, 100 / 33 gives 3 and
    // the target is frame 4; the remainder brings it back to 1 after the last frame.
    const int target =
        static_cast<int>(static_cast<long long>(m_Elapsed / static_cast<float>(period)) % frameCount) + 1;
    bool refresh = false;
    // A target below the last decoded frame means that the elapsed time has passed the end of the
    // video.
    if (target < m_LastFrame) {
        if (m_PlayOnce) {
            // Returning before the time is advanced leaves the last picture in place, and later
            // calls end here again.
            m_State = kBlocPlayOnceEnd;
            return;
        }
        m_State = kBlocPlaying;
        m_Elapsed = 0.0f;
        refresh = true;
    }
    const int shown = static_cast<int>(m_Bink->FrameNum);
    if (target > shown) {
        refresh = true;
        // A plain copy covers what changed in the latest frame only. When more than one frame is
        // stepped over, the whole picture must be copied or the skipped changes would be missing.
        if (target > shown + 1)
            m_CopyFlags |= BINKCOPYALL;
    }
    if (m_ForceUpdate) {
        m_ForceUpdate = false;
        m_CopyFlags |= BINKCOPYALL;
        refresh = true;
    }
    if (refresh) {
        // The decoder wraps to frame 1 after the last, so this reaches the
        // target within one pass over the video.
        for (int step = 0;
             step <= 2 * frameCount && (static_cast<int>(m_Bink->FrameNum) < target || target < m_LastFrame);
             ++step) {
            BinkWait(m_Bink);
            BinkNextFrame(m_Bink);
            BinkDoFrame(m_Bink);
            // The loop's second condition depends on this. With a last frame of 10 and a target of
            // 1, decoding frame 1 sets it to 1 and ends the loop.
            m_LastFrame = static_cast<int>(m_Bink->FrameNum);
        }
        CopyFrame();
        ApplyVolume();
        m_CurrentFrame = static_cast<int>(m_Bink->FrameNum);
    }
    // Done even when no new frame is due, so that the sprite keeps up with a scrolling layer.
    if (CKSprite *sprite = m_Sprite) {
        float x = 0, y = 0;
        ScreenPosition(x, y);
        sprite->SetPosition(x, y);
    }
    // Added last, so the first Update works with the time as it stood before this frame.
    m_Elapsed += LastFrameDuration();
}

void CBinkAnimBloc::CopyFrame() {
    if (CKTexture *texture = m_Texture)
        BinkToTexture(g_NemoContext, m_Bink, texture, m_CopyFlags, m_X, m_Y);
    else if (CKSprite *sprite = m_Sprite)
        BinkToSprites(g_NemoContext, m_Bink, sprite, m_CopyFlags);
}

// Copies the current frame again without decoding, using the flags left by the last Update.
// Returns false when the bloc has neither sprite nor texture.
bool CBinkAnimBloc::RefreshFrame() {
    if (CKSprite *sprite = m_Sprite)
        return BinkToSpriteMemory(g_NemoContext, m_Bink, sprite, m_CopyFlags);
    if (CKTexture *texture = m_Texture)
        return BinkToTextureMemory(g_NemoContext, m_Bink, texture, m_CopyFlags);
    return false;
}

void CBinkAnimBloc::Close() {
    // Only the bloc's own sprite is destroyed; a texture was handed in from outside and is left
    // alone.
    DestroyObject(m_Sprite);
    m_Sprite = nullptr;
    CloseVideo();
}

// ----------------------------------------------------------- CBinkWaterBloc

CBinkWaterBloc::CBinkWaterBloc(std::string_view name, int x, int y, int zOrder, int frameRate)
    : CBinkBloc(name, x, y, zOrder, frameRate) {}

CBinkWaterBloc::~CBinkWaterBloc() {
    Close();
}

// Null for an index outside 0 to 2 and for a slot whose sprite could not be created, so callers
// test the result.
CKSprite *CBinkWaterBloc::GetSprite(int index) const {
    return index >= 0 && index < 3 ? static_cast<CKSprite *>(m_Sprites[index]) : nullptr;
}

void CBinkWaterBloc::Open(std::string_view name) {
    LoadBink(name);
}

// The naming-rules flag is ignored: the pack is taken from the name in either case.
bool CBinkWaterBloc::Load(bool) {
    LoadBink(m_Name);
    return m_State != kBlocFailed;
}

void CBinkWaterBloc::LoadBink(std::string_view name) {
    std::string file(name);
    // The third character picks the pack, so "WB4x" leads to "Video\Pack4\WB4x.bik". The length is
    // tested first to keep the index in range.
    if (file.size() < 3 || file[2] < '1' || file[2] > '5') {
        char message[320];
        std::snprintf(message, sizeof(message),
                      "BinkWaterBloc: The name '%s' should begin by 'WB' followed by 1-5", file.c_str());
        // The text goes through "%s" because it contains the bloc's name, and a percent sign there
        // must not be read as a format.
        Assert("%s", message);
        if (g_NemoContext)
            g_NemoContext->OutputToConsole(message, true);
        m_State = kBlocFailed;
        return;
    }
    AppendExtension(file);
    const std::string path = PackPath(file[2] - '0', file);
    if (!OpenVideo(path, kWaterFromMemory, kWaterFromDisk,
                   "CBinkWaterBloc::LoadBink: cannot find animbloc '%s' in bigfile.",
                   "CBinkWaterBloc::LoadBink: cannot load correctly animbloc '%s' in bigfile.",
                   "BinkWaterBloc: failed to load '%s'\n"))
        return;

    const bool alpha = HasAlphaPlane(m_Bink);
    const float width = static_cast<float>(m_Bink->Width), height = static_cast<float>(m_Bink->Height);
    const float x = static_cast<float>(BlocPixelX(m_X)), y = static_cast<float>(BlocPixelY(m_Y));
    for (int i = 0; i < 3; ++i) {
        char spriteName[300];
        std::snprintf(spriteName, sizeof(spriteName), "%s-%i", file.c_str(), i);
        CKSprite *sprite = CreateSprite(spriteName);
        if (!sprite) {
            // One missing sprite does not fail the load: its slot stays empty and the later steps
            // skip it.
            Assert("BinkWaterBloc: Could not create a sprite to hold the bink %s!", file.c_str());
            continue;
        }
        m_Sprites[i] = sprite;
        sprite->Show(CKHIDE);
        sprite->SetZOrder(m_ZOrder);
        ExcludeFromFog(sprite);
        sprite->SetBackground(true);
        sprite->SetPickable(false);
        sprite->SetDesiredVideoFormat(g_GameOptions.GetBitDepth() == 16
                                          ? (alpha ? kVideoFormatArgb1555 : kVideoFormatRgb565)
                                          : kVideoFormatArgb8888);
        sprite->SetBlending(alpha);
        sprite->SetSystemCaching(0);
        sprite->Create(static_cast<int>(m_Bink->Width), static_cast<int>(m_Bink->Height), 32, 0);
        sprite->SetRect(VxRect(x, y, x + width, y + height));
        AddToLevelAndScene(sprite);
    }

    // The first three frames fill the three roles: the first is shown as front, the second lies
    // one z step above it to fade in, and the third waits hidden.
    BinkDoFrame(m_Bink);
    CopyInto(GetSprite(m_FrontIndex));
    if (CKSprite *front = GetSprite(m_FrontIndex)) {
        front->SetZOrder(m_ZOrder + 1);
        front->Show();
    }
    BinkNextFrame(m_Bink);
    BinkDoFrame(m_Bink);
    CopyInto(GetSprite(m_FadeIndex));
    if (CKSprite *fade = GetSprite(m_FadeIndex)) {
        fade->SetZOrder(m_ZOrder + 2);
        fade->Show();
    }
    BinkNextFrame(m_Bink);
    BinkDoFrame(m_Bink);
    CopyInto(GetSprite(m_NextIndex));
    m_CurrentFrame = m_LastFrame = static_cast<int>(m_Bink->FrameNum);
    m_DecodeStep = 0;
}

// The decoded frame into the sprite's system image; a video without alpha
// plane is made opaque.
void CBinkWaterBloc::CopyInto(CKSprite *sprite) {
    if (!sprite)
        return;
    std::uint8_t *image = sprite->LockSurfacePtr();
    if (!image)
        return;
    const int width = sprite->GetWidth(), height = sprite->GetHeight();
    // Rows are width * 4 bytes, four to a pixel, and the sprite was created at the video's size,
    // so the frame fits the image.
    BinkCopyToBuffer(m_Bink, image, width * 4, static_cast<std::uint32_t>(height), 0, 0,
                     BINKSURFACE32A | BINKCOPYALL | BINKNOSKIP);
    // The fourth byte of each pixel is its alpha; without this pass it would hold no value from
    // the video.
    if (!HasAlphaPlane(m_Bink))
        for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i)
            image[i * 4 + 3] = 0xFF;
    sprite->ReleaseSurfacePtr();
}

// One third of the work for the next frame: decode, copy into the hidden sprite, move on.
// Splitting it spreads the cost over several rendered frames; once all three are done, further
// calls change nothing until Switch resets the counter.
void CBinkWaterBloc::DecodeStep() {
    switch (m_DecodeStep) {
    case 0:
        BinkDoFrame(m_Bink);
        break;
    case 1:
        CopyInto(GetSprite(m_NextIndex));
        break;
    case 2:
        BinkNextFrame(m_Bink);
        break;
    default:
        return;
    }
    ++m_DecodeStep;
}

void CBinkWaterBloc::Update() {
    if (m_State == kBlocFailed || !m_Bink)
        return;
    m_Elapsed += LastFrameDuration();
    BinkWait(m_Bink);
    m_CurrentFrame = static_cast<int>(m_Bink->FrameNum);
    const int period = FramePeriod();

    int advanced = 0;
    // In the usual rhythm this ends at once. After a switch at frame 4, the third decode step
    // brings the decoder to 5, which is not above 4 + 0 + 1, so nothing is skipped. The bound
    // keeps the loop finite.
    for (int step = 0; step <= m_FrameCount; ++step) {
        const int frame = static_cast<int>(m_Bink->FrameNum);
        const bool ahead = frame > m_LastFrame + advanced + 1;
        const bool behind = frame < m_LastFrame && m_LastFrame + advanced < m_FrameCount - 1;
        if (!ahead && !behind)
            break;
        BinkNextFrame(m_Bink);
        ++advanced;
    }

    // With a 33 ms period and 16 ms per rendered frame, the updates at 16 and 32 ms each do one
    // decode step and the one at 48 ms switches.
    if (static_cast<float>(period) > m_Elapsed)
        DecodeStep();
    else
        Switch();

    // The fading sprite's opacity is the share of the period that has passed: 16 of 33 ms gives
    // about 0.48. Right after a switch it is 0, so the new picture starts invisible.
    if (CKSprite *fade = GetSprite(m_FadeIndex))
        fade->SetModulateColor(
            VxColor(1.0f, 1.0f, 1.0f, std::min(m_Elapsed / static_cast<float>(period), 1.0f)));
    const float x = static_cast<float>(BlocPixelX(m_X)) - g_PanManager.GetScrollX();
    const float y = static_cast<float>(BlocPixelY(m_Y)) - g_PanManager.GetScrollY();
    // The hidden sprite is not moved; it gets its place here in the same Update that makes it the
    // fading one.
    for (int index : {m_FrontIndex, m_FadeIndex})
        if (CKSprite *sprite = GetSprite(index))
            sprite->SetPosition(x, y);
}

void CBinkWaterBloc::Switch() {
    // Finishes whatever decode steps are left, so the hidden sprite holds a complete picture
    // before it is shown, even when rendering is slow.
    while (m_DecodeStep < 3)
        DecodeStep();
    // The roles rotate: indices 0, 1, 2 for front, fade and next become 1, 2, 0. The old front is
    // remembered because its slot is reused for the next decode.
    const int oldFront = m_FrontIndex;
    m_FrontIndex = m_FadeIndex;
    m_FadeIndex = m_NextIndex;
    m_NextIndex = oldFront;
    m_DecodeStep = 0;
    if (CKSprite *hidden = GetSprite(oldFront))
        hidden->Show(CKHIDE);
    const bool alpha = HasAlphaPlane(m_Bink);
    if (CKSprite *front = GetSprite(m_FrontIndex)) {
        front->SetZOrder(m_ZOrder + 1);
        // This sprite was fading in until now, so its colour is set to full opacity before it
        // serves as the front.
        front->SetModulateColor(VxColor(1.0f, 1.0f, 1.0f, 1.0f), false);
        front->SetBlending(alpha);
        front->Show();
    }
    if (CKSprite *fade = GetSprite(m_FadeIndex)) {
        fade->SetZOrder(m_ZOrder + 2);
        // The fade needs blending even for a video without alpha, since its opacity comes from the
        // modulate colour.
        fade->SetBlending(true);
        fade->Show();
    }
    m_Elapsed = 0.0f;
    m_LastFrame = static_cast<int>(m_Bink->FrameNum);
}

// Each slot is emptied after its sprite is destroyed, so a second Close, as from the destructor,
// finds nothing left to destroy.
void CBinkWaterBloc::Close() {
    for (CKHandle<CKSprite> &sprite : m_Sprites) {
        DestroyObject(sprite);
        sprite = nullptr;
    }
    CloseVideo();
}
