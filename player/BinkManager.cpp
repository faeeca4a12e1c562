/*
 * Plays one full-screen video at a time over the paused engine. LoadBink opens the video, hides
 * the scene and builds the sprite; PlayBink is then called again and again until it returns 1.
 * Each frame it shows goes through the engine's render, which calls back into OnPostSpriteRender
 * for the bars and the subtitle, looked up in the table that InitSubTitles filled. StopBink undoes
 * what LoadBink and PlayBink changed, and an open m_Bink is the sign that a video is loaded.
 */
#include "player/BinkManager.h"

#include "engine/CKAttributeManager.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKSoundManager.h"
#include "os/Atoms.h"
#include "os/Clock.h"
#include "os/Files.h"
#include "os/Paths.h"
#include "os/Text.h"
#include "player/CKApplication.h"
#include "player/GameDll.h"
#include "player/PlayerEngine.h"
#include "player/PlayerStringTable.h"
#include "plugin/media/BinkCopy.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace {

constexpr std::uint32_t kOpenFlags = 0x71000000;
constexpr std::uint32_t kIOSize = 0x400000;
constexpr std::uint32_t kRenderFlags = 0x283;
// Equals kRenderFlags with the bits 0x30 added.
constexpr std::uint32_t kRenderClearFlags = 0x2B3; // also clears the back and depth buffers
// Videos of this height or less are stretched to twice their height by CreateSprite.
constexpr int kLineDoublingHeight = 300;
constexpr std::size_t kMaxSubTitleBytes = std::size_t{1} << 20;
constexpr const char *kSubTitleFile = "Data\\subtitle.dat";
constexpr const char *kKeepSoundsAtom = "DoNotPauseNemoSound";
constexpr CKGUID kSoundManagerGuid{0xdce135f6, 0};

// Sound commands of the plug-in's CallSoundSystem.
constexpr int kSoundStep = 0;
constexpr int kSoundPauseComing = 1;
constexpr int kSoundCinematicEnded = 2;

// The render context takes a plain function and an argument, and the argument is the manager given
// at registration. StopBink has to pass the same pair to take the callback off again.
void BinkPostSpriteRenderCallBack(CKRenderContext *, void *argument) {
    static_cast<CBinkManager *>(argument)->OnPostSpriteRender();
}

// Volume of the options' sound gain times the cinematic's: 0 (also for NaN)
// to 32768.
std::int32_t CinematicVolume(float gain) {
    // A sound gain of 0.5 and a cinematic gain of 0.8 give 0.4 * 32768 = 13107.2, returned as
    // 13107.
    const float volume = g_GameOptions.GetSoundGain() * gain * 32768.0f;
    // Written as a negated comparison because every comparison with NaN is false; "volume <= 0"
    // would let NaN through to the integer conversion.
    if (!(volume > 0.0f))
        return 0;
    // The limit is tested before the cast, since converting a float too large for the integer type
    // is undefined.
    return volume >= 32768.0f ? 32768 : static_cast<std::int32_t>(volume);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && os::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// ---- Subtitle file reading, as "%s %s %d %d\n" reads it ----

class PatternReader {
public:
    // Holds only a view, so the text must outlive the reader.
    explicit PatternReader(std::string_view text) : m_Text(text) {}

    // Skips blanks first, so a line break at the end of the file does not begin another group.
    bool AtEnd() {
        SkipSpace();
        return m_At >= m_Text.size();
    }
    // %s: a run of non-blank characters; false at the end.
    bool Word(std::string &out) {
        SkipSpace();
        const std::size_t start = m_At;
        while (m_At < m_Text.size() && !IsSpace(m_Text[m_At]))
            ++m_At;
        out.assign(m_Text.substr(start, m_At - start));
        return m_At > start;
    }
    // %d: an optional sign and digits; a failed number consumes nothing but
    // the blanks before it.
    bool Number(std::int32_t &out) {
        SkipSpace();
        std::size_t at = m_At;
        bool negative = false;
        if (at < m_Text.size() && (m_Text[at] == '-' || m_Text[at] == '+'))
            negative = m_Text[at++] == '-';
        const std::size_t digits = at;
        std::int64_t value = 0;
        while (at < m_Text.size() && std::isdigit(static_cast<unsigned char>(m_Text[at]))) {
            // Stopping at 2^32 keeps a long run of digits from overflowing the 64-bit value while
            // all of them are still consumed. "4294967295" comes out as -1 below, and "5000000000"
            // is held at 2^32 and comes out as 0.
            value = std::min<std::int64_t>(value * 10 + (m_Text[at] - '0'), std::int64_t{1} << 32);
            ++at;
        }
        // m_At still stands at the sign or letter here, so the text that was no number is read
        // again as the name of the next group.
        if (at == digits)
            return false;
        m_At = at;
        // Wraps as the C library's conversion does on this platform.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -value : value));
        return true;
    }

private:
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
    // have.
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipSpace() {
        while (m_At < m_Text.size() && IsSpace(m_Text[m_At]))
            ++m_At;
    }

    std::string_view m_Text;
    std::size_t m_At = 0;
};

} // namespace

// Fields are separated by any blanks, so a group may span lines and the reported number counts
// groups, not lines. The loop must end, because AtEnd has found a non-blank character and Word
// then consumes at least that one. The report function is called without a null check.
std::vector<SubTitleEntry> ParseSubTitles(std::string_view text, void (*report)(int group)) {
    std::vector<SubTitleEntry> entries;
    PatternReader reader(text);
    for (int group = 1; !reader.AtEnd(); ++group) {
        SubTitleEntry entry;
        const bool complete = reader.Word(entry.name) && reader.Word(entry.stringId) &&
                              reader.Number(entry.firstFrame) && reader.Number(entry.lastFrame);
        const bool tooLong =
            entry.name.size() > kMaxSubTitleField || entry.stringId.size() > kMaxSubTitleField;
        // A group that breaks off or has a bad number is reported but still kept, with the frames
        // not read staying 0; only an overlong field drops it. For "a.bik id x 20" the entry has
        // frames 0 to 0 and the next group begins at "x".
        if (!complete || tooLong)
            report(group);
        if (!tooLong)
            entries.push_back(std::move(entry));
    }
    return entries;
}

CBinkManager::CBinkManager() {
    m_HiddenObjects.reserve(64);
}

CBinkManager::~CBinkManager() {
    CloseBink();
}

// A bad engine is reported but stored all the same; with a null one, Context() and RenderContext()
// return null.
void CBinkManager::SetContext(CPlayerEngine *engine) {
    if (engine == nullptr || !engine->HasContext())
        Assert("CBinkManager::SetContext : Invalid Context");
    m_Engine = engine;
}

CKContext *CBinkManager::Context() const {
    return m_Engine ? m_Engine->Context() : nullptr;
}

// Null when either the engine or the context is not there. The set-up helpers use the result
// unchecked, because LoadBink tests both before it opens a video.
CKRenderContext *CBinkManager::RenderContext() const {
    CKContext *context = Context();
    return context ? context->GetPlayerRenderContext() : nullptr;
}

void CBinkManager::InitSubTitles() {
    if (m_Dll == nullptr)
        Assert("CBinkManager::InitSubTitles : m_Dll not inited!!");
    // Cleared before the read, so a file that cannot be read leaves no lines from an earlier load.
    m_SubTitles.clear();
    const auto bytes = os::ReadFileHead(os::ResolvePath(kSubTitleFile), kMaxSubTitleBytes);
    if (!bytes)
        return;
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that ParseSubTitles takes.
    m_SubTitles = ParseSubTitles(
        std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()), [](int group) {
            Assert("CBinkManager::InitSubTitles: Invalid line %i found in subtitle.dat file!", group);
        });
}

std::string CBinkManager::GetSubTitle(std::string_view name, std::uint32_t frame, std::int32_t &first,
                                      std::int32_t &last) const {
    // Goes through the entries in file order, so where two lines of a cinematic overlap the
    // earlier entry wins. Both end frames belong to the line. A last frame of -1 turns into
    // 4294967295 when compared unsigned and so leaves the line open to the end of the video.
    for (const SubTitleEntry &entry : m_SubTitles) {
        if (!os::EqualsNoCase(entry.name, name))
            continue;
        // Compared unsigned: a negative first frame never matches.
        if (static_cast<std::uint32_t>(entry.firstFrame) <= frame &&
            frame <= static_cast<std::uint32_t>(entry.lastFrame)) {
            first = entry.firstFrame;
            last = entry.lastFrame;
            return entry.stringId;
        }
    }
    return {};
}

bool CBinkManager::LoadBink(std::string_view name, float gain) {
    if (m_Bink != nullptr) {
        Assert("LoadBink: This should not happen (bink not closed)");
        // A full stop, not just a close: the hidden objects, the sprite and the callback of the
        // earlier video must be put back before new ones are recorded.
        StopBink();
    }
    // Recorded before the open, so that the intro chain sees the name it just tried.
    m_CurrentName = name;
    BinkSetIOSize(kIOSize);
    const std::string relative = "Video\\" + m_CurrentName;
    // A path the locator refuses (or finds nowhere) gives nothing to open.
    const std::optional<std::string> located =
        m_Dll ? m_Dll->GetPathFromCPathManager(relative.c_str()) : std::nullopt;
    const std::string full = located ? located->substr(0, 260) : std::string();
    CKContext *context = Context();
    // An open m_Bink thus proves that the engine, its context and the render context exist, and
    // the rest of the method and its helpers rely on that. A failed open returns before anything
    // in the scene has changed.
    if (!full.empty() && context != nullptr && RenderContext() != nullptr)
        m_Bink = BinkOpen(os::ResolvePath(full), kOpenFlags);
    if (m_Bink == nullptr) {
        Assert("Unable to open bink (%s)", relative.c_str());
        return false;
    }
    DebugLog("  Playing cinematic '%s'\n", m_CurrentName.c_str());
    BinkSetVolume(m_Bink, 0, CinematicVolume(gain));
    m_CopyFlags = 0;

    if (m_Engine->HasCurrentScene())
        m_Engine->PrepareSceneBackground();
    // The result is kept so that StopBink removes the callback only when it was really added.
    m_CallbackRegistered = RenderContext()->AddPostSpriteRenderCallBack(BinkPostSpriteRenderCallBack, this);
    // Must come before the camera set-up and the sprite: both show objects of their own, which
    // this would otherwise hide.
    HideScene();

    m_InScene = false;
    // "CI1.bik" gives the base name "CI1". Without a dot the whole name is used, after the report.
    const std::size_t dot = m_CurrentName.find('.');
    if (dot == std::string::npos)
        Assert("CBinkManager::LoadBink: Error in bink file name (should contain .bik) '%s'",
               m_CurrentName.c_str());
    SetUpSpecialCamera(m_CurrentName.substr(0, dot));

    CKLevel *level = context->GetCurrentLevel();
    CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    // True for names beginning with "CI1" to "CI5", in capitals, while the current scene's name
    // begins with "Scene" in any letter case. The length is tested first so that index 2 exists,
    // and the scene before its name is asked for.
    m_InScene = m_CurrentName.size() >= 3 && m_CurrentName.compare(0, 2, "CI") == 0 &&
                m_CurrentName[2] >= '1' && m_CurrentName[2] <= '5' && scene != nullptr &&
                StartsWithNoCase(scene->GetName(), "Scene");
    CreateSprite();
    // PlayBink counts this down, so the first two frames that reach the screen are rendered with
    // the clearing flags.
    m_ClearFrames = 2;
    return true;
}

void CBinkManager::HideScene() {
    m_HiddenObjects.clear();
    CKContext *context = Context();
    CKLevel *level = context->GetCurrentLevel();
    CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    if (!scene)
        return;
    for (CKObject *object : context->GetObjectListByType(CKCID_RENDEROBJECT, true)) {
        auto *render = CKCast<CKRenderObject>(object, CKCID_RENDEROBJECT);
        // Only objects visible now are remembered, so StopBink does not reveal those that were
        // hidden before the cinematic began.
        if (render && scene->IsObjectHere(render) && render->IsVisible()) {
            render->Show(CKHIDE);
            m_HiddenObjects.emplace_back(render);
        }
    }
}

// Finds its objects by name: for "CI1" the camera "CameraCI1" and the cone "SnowConeCI1". Without
// such a camera nothing changes and the cone is not looked for; with a camera but no cone the
// camera stays in use.
void CBinkManager::SetUpSpecialCamera(const std::string &baseName) {
    CKContext *context = Context();
    auto *camera = CKCast<CKCamera>(context->GetObjectByNameAndParentClass("Camera" + baseName, CKCID_CAMERA),
                                    CKCID_CAMERA);
    if (!camera)
        return;
    CKRenderContext *render = RenderContext();
    // Read before the next line replaces it; StopBink attaches this camera again.
    m_SavedCamera = render->GetAttachedCamera();
    render->AttachViewpointToCamera(camera);
    m_SpecialCamera = camera;

    const std::string coneName = "SnowCone" + baseName;
    auto *cone =
        CKCast<CK3dEntity>(context->GetObjectByNameAndClass(coneName, CKCID_3DOBJECT), CKCID_3DENTITY);
    if (!cone) {
        Assert("CBinkManager::LoadBink: Cannot find special snowcone named '%s'", coneName.c_str());
        return;
    }
    m_SnowCone = cone;
    cone->Show();
    if (cone->GetScriptCount() != 1)
        Assert("CBinkManager::LoadBink: Object '%s' MUST contain 1 script!", cone->GetName());
    // The counts are tested again because the reports do not end the method; an object without a
    // script must not be asked for one.
    CKBehavior *script = cone->GetScriptCount() > 0 ? cone->GetScript(0) : nullptr;
    if (!script || script->GetSubBehaviorCount() != 1)
        Assert("CBinkManager::LoadBink: Object '%s' MUST have an ObjectParticleSystem in it!",
               cone->GetName());
    CKBehavior *particles = script && script->GetSubBehaviorCount() > 0 ? script->GetSubBehavior(0) : nullptr;
    if (!particles)
        return;
    if (std::string_view(particles->GetName()) != "ObjectParticleSystem")
        Assert(
            "CBinkManager::LoadBink: Object '%s' MUST have an ObjectParticleSystem in it! (found a behavior "
            "named '%s'",
            cone->GetName(), particles->GetName());
    // Kept even when the name differs from the expected one, which is only reported. PlayBink runs
    // this behavior by hand for each frame.
    m_ParticleBehavior = particles;
    particles->ActivateInput(0);
}

void CBinkManager::CreateSprite() {
    CKContext *context = Context();
    CKRenderContext *render = RenderContext();
    auto *sprite = CKCast<CKSprite>(context->CreateObject(CKCID_SPRITE, m_CurrentName), CKCID_SPRITE);
    if (!sprite)
        return;
    m_Sprite = sprite;
    if (CKLevel *level = context->GetCurrentLevel())
        if (CKScene *scene = level->GetCurrentScene())
            scene->AddObjectToScene(sprite);
    sprite->SetBackground(true);
    // The 32-bit format is used only when the bit depth is not 16 and the detail level is not 0;
    // otherwise the sprite asks for 565.
    const bool full = g_GameOptions.GetBitDepth() != 16 && g_GameOptions.GetDetailLevel() != 0;
    sprite->SetDesiredVideoFormat(full ? kVideoFormatArgb8888 : kVideoFormatRgb565);
    sprite->SetBlending(false);
    const int width = static_cast<int>(m_Bink->Width), height = static_cast<int>(m_Bink->Height);
    sprite->Create(width, height, 32, 0);
    sprite->SystemToVideoMemory(render, false);

    // Centres the picture: 640 by 480 on an 800 by 600 screen gives left 80 and top 60. m_Top is
    // also the height of the black bars that OnPostSpriteRender draws.
    m_Left = (render->GetWidth() - width) / 2;
    int shownHeight = height;
    if (height > kLineDoublingHeight) {
        m_Top = (render->GetHeight() - height) / 2;
    } else {
        // Short videos are shown with every line doubled.
        m_Top = (render->GetHeight() - 2 * height) / 2;
        shownHeight = 2 * height;
        sprite->SetFilter(kFilterNearest);
    }
    sprite->SetRect(VxRect(static_cast<float>(m_Left), static_cast<float>(m_Top),
                           static_cast<float>(m_Left + width), static_cast<float>(m_Top + shownHeight)));
    sprite->Show();
    if (CKAttributeManager *attributes = context->GetAttributeManager()) {
        const CKAttributeType fog = attributes->GetAttributeTypeByName("ExcludeFromFog2");
        // The lookup gives a negative type when no such attribute is known, and the sprite then
        // goes without it.
        if (fog >= 0)
            sprite->SetAttribute(fog);
    }
}

// Returns 0 while the video goes on, whether or not a frame was shown in this call, and 1 once
// StopBink has run. After a 1 the caller needs another LoadBink before stepping again.
int CBinkManager::PlayBink() {
    CKContext *context = Context();
    CKRenderContext *render = RenderContext();
    if (m_Bink == nullptr || render == nullptr || m_Dll == nullptr) {
        // Nothing to step: the cinematic ends here.
        Assert("CBinkManager::PlayBink : Invalid members");
        StopBink();
        return 1;
    }
    auto *sounds = static_cast<CKSoundManager *>(context->GetManagerByGuid(kSoundManagerGuid));
    // Done once for each video, at its first step and not in LoadBink, so the engine keeps running
    // between the two.
    if (!m_Playing) {
        m_Playing = true;
        if (m_SpecialCamera)
            context->GetBehaviorManager()->Execute(40.0f);
        if (m_InScene) {
            m_Dll->CallSoundSystem(kSoundPauseComing);
            // The atom exists only while Pause() runs, so code that looks it up during that call
            // can tell this pause from the one in the other branch.
            const auto atom = os::AddAtom(kKeepSoundsAtom);
            m_Engine->Pause();
            os::DeleteAtom(atom);
        } else {
            m_Engine->Pause();
        }
    }
    // Not yet time for the next frame: the short sleep spares the processor, and returning lets
    // the main loop go on instead of blocking here.
    if (BinkWait(m_Bink) != 0) {
        os::Sleep(10);
        return 0;
    }
    if (m_InScene) {
        m_Dll->CallSoundSystem(kSoundStep);
        // The engine is paused, so the sound manager's two steps are called by hand to keep the
        // scene's sounds going.
        if (sounds) {
            sounds->PreProcess();
            sounds->PostProcess();
        }
    }
    BinkDoFrame(m_Bink);
    if (BinkToSprites(context, m_Bink, m_Sprite, m_CopyFlags)) {
        std::uint32_t flags = kRenderFlags;
        // Counted only when a picture was copied, so a frame that is not rendered does not use up
        // a clear.
        if (m_ClearFrames > 0) {
            --m_ClearFrames;
            flags = kRenderClearFlags;
        }
        if (CKBehavior *particles = m_ParticleBehavior)
            particles->Execute(0.0f);
        // This render calls OnPostSpriteRender, which reads FrameNum; BinkNextFrame therefore has
        // to come after it, or the subtitle would belong to the following frame.
        m_Engine->Render(flags);
    }
    // A video whose frame number never meets its count must still end.
    if (m_Bink->FrameNum >= m_Bink->Frames) {
        // StopBink sets m_Bink to null, so the method must return here and not reach
        // BinkNextFrame.
        StopBink();
        return 1;
    }
    BinkNextFrame(m_Bink);
    return 0;
}

void CBinkManager::PauseBink(bool pause) {
    // Passes on changes only, and drops a request made before the first PlayBink step, when
    // m_Playing is still false.
    if (m_Playing && pause != m_Paused) {
        BinkPause(m_Bink, pause ? 1 : 0);
        m_Paused = pause;
    }
}

void CBinkManager::StopBink() {
    BinkClose(m_Bink);
    m_Bink = nullptr;
    CKContext *context = Context();
    if (CKSprite *sprite = m_Sprite; sprite && context)
        context->DestroyObject(sprite);
    m_Sprite = nullptr;
    // The handle gives null for an object destroyed during the cinematic, which is then passed
    // over.
    for (const CKHandle<CKRenderObject> &hidden : m_HiddenObjects)
        if (CKRenderObject *object = hidden)
            object->Show();
    m_HiddenObjects.clear();
    if (CKRenderContext *render = RenderContext(); render && m_CallbackRegistered)
        render->RemovePostSpriteRenderCallBack(BinkPostSpriteRenderCallBack, this);
    m_CallbackRegistered = false;
    if (m_SpecialCamera) {
        if (CKRenderContext *render = RenderContext())
            render->AttachViewpointToCamera(m_SavedCamera);
        // Comes after the hidden objects are shown again, so a cone that was among them still ends
        // up hidden.
        if (CK3dEntity *cone = m_SnowCone)
            cone->Show(CKHIDE);
    }
    m_SpecialCamera = nullptr;
    m_SavedCamera = nullptr;
    m_SnowCone = nullptr;
    m_ParticleBehavior = nullptr;
    // Needs m_InScene as LoadBink set it, hence the reset only afterwards.
    if (m_InScene && m_Dll)
        m_Dll->CallSoundSystem(kSoundCinematicEnded);
    m_InScene = false;
    m_Playing = false;
    m_Paused = false;
    // Runs on every stop, also when the video was loaded but never stepped and so never paused the
    // engine.
    if (m_Engine != nullptr)
        m_Engine->Play();
}

// Leaves the sprite, the hidden objects and the callback as they are, and calls nothing on the
// engine. To end a cinematic while the game goes on, StopBink is the one to use.
void CBinkManager::CloseBink() {
    BinkClose(m_Bink);
    m_Bink = nullptr;
}

void CBinkManager::OnPostSpriteRender() {
    CKRenderContext *render = RenderContext();
    if (!render || !m_Bink)
        return;
    if (m_Top > 0) {
        const float width = static_cast<float>(render->GetWidth());
        const float bar = static_cast<float>(m_Top);
        DrawRect(0.0f, 0.0f, width, bar, 0xFF000000u);
        DrawRect(0.0f, static_cast<float>(render->GetHeight() - m_Top), width, bar, 0xFF000000u);
    }
    if (g_GameOptions.GetSubtitles() == 0 || !m_Dll)
        return;
    std::int32_t first = 0, last = 0;
    const std::string id = GetSubTitle(m_CurrentName, m_Bink->FrameNum, first, last);
    if (id.empty())
        return;
    const std::string text = SubTitleText(id);
    if (text.empty())
        return;
    // Widened to 64 bits because the difference of two 32-bit frame numbers may not fit in 32. For
    // frames 100 to 150 the span is 50; at frame 125 the progress is 0.5 and the last argument
    // below is 50 * 40 = 2000.
    const float span = static_cast<float>(static_cast<std::int64_t>(last) - first);
    // A one-frame line has no progress to make.
    const float progress =
        last == first ? 0.0f : static_cast<float>(static_cast<std::int64_t>(m_Bink->FrameNum) - first) / span;
    m_Dll->BltSubTitle(text.c_str(), 0, progress, span * 40.0f);
}

std::string CBinkManager::SubTitleText(const std::string &id) const {
    // The start-up cinematics play before the plug-in has loaded its strings;
    // the player's copy of the same file answers for them.
    const bool startUp = os::EqualsNoCase(m_CurrentName, kIntroCinematic) ||
                         os::EqualsNoCase(m_CurrentName, kPreIntroCinematic);
    // When the player's table is not set or not loaded, the start-up lines fall through to the
    // plug-in like any others. OnPostSpriteRender has already checked m_Dll, which is used
    // unchecked below.
    if (startUp && m_StartUpStrings && m_StartUpStrings->IsLoaded())
        return std::string(m_StartUpStrings->GetString(id));
    const char *text = m_Dll->GetMvnGameString(id.c_str());
    return text ? text : "";
}

void CBinkManager::DrawRect(float x, float y, float width, float height, std::uint32_t color) {
    CKRenderContext *render = RenderContext();
    if (!render)
        return;
    VxDrawPrimitiveData *data = render->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
    CKWORD *indices = render->GetDrawPrimitiveIndices(4);
    if (!data || !indices)
        return;
    auto *positions = static_cast<float *>(data->positions);
    auto *colors = static_cast<CKDWORD *>(data->colors);
    auto *uvs = static_cast<float *>(data->texCoords);
    // The corners run bottom left, top left, bottom right, top right, the order a triangle strip
    // needs to cover the rectangle with two triangles.
    const float xs[4] = {x, x, x + width, x + width};
    const float ys[4] = {y + height, y, y + height, y};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        // Each vertex takes four floats for its position, two for its texture coordinates and one
        // colour, hence the different strides.
        positions[4 * i + 0] = xs[i];
        positions[4 * i + 1] = ys[i];
        positions[4 * i + 2] = 0.0f;
        positions[4 * i + 3] = 1.0f;
        colors[i] = color;
        uvs[2 * i] = us[i];
        uvs[2 * i + 1] = vs[i];
        indices[i] = static_cast<CKWORD>(i);
    }
    // With no texture set, the vertex colour alone decides what is drawn.
    render->SetTexture(nullptr);
    render->SetState(CKRS_ZWRITEENABLE, 0);
    render->SetState(CKRS_ALPHABLENDENABLE, 1);
    render->SetState(CKRS_SRCBLEND, kBlendSrcAlpha);
    render->SetState(CKRS_DESTBLEND, kBlendInvSrcAlpha);
    render->DrawPrimitive(CKRST_DP_TRISTRIP, indices, 4, data);
    // These two states are set to fixed values, not to what they were before the call. The blend
    // factors and the empty texture stay as set here, so later drawing must choose its own.
    render->SetState(CKRS_ZWRITEENABLE, 1);
    render->SetState(CKRS_ALPHABLENDENABLE, 0);
}
