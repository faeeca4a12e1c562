/*
 * Plays the game through its window's pump and watches it for faults. On a pass, Pump lets Feed
 * queue new random input when the queue has run dry, hands the due events to the window system,
 * then has Look judge the game's state. Present only notes the time of the frame, which Look
 * compares with the pass's time. The first fault goes to Report, which sets m_Closing; from then
 * on no input is fed and Look merely waits for the end. Watch has to supply the engine before
 * scenes, targets or the heroine can be read.
 */
#include "soak/SoakBackend.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKLevel.h"
#include "engine/CKRenderContext.h"
#include "os/Clock.h"
#include "player/PlayerEngine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <tuple>

namespace soak {

namespace {

// A frame not presented for this long, while the game goes on pumping, is a
// game that stopped moving.
constexpr std::uint32_t kPresentGapMs = 5000;
// After a fault the game is closed; one that does not end this long after is
// ended here.
constexpr std::uint32_t kCloseLimitMs = 30000;
// The heroine is looked at every few passes.
constexpr std::uint64_t kHeroineEvery = 4;
// A save start's save is loaded and its scene entered by this time of the
// script, or the start failed.
constexpr std::uint32_t kSaveLoadedByMs = 40000;

// A line that yields no event aborts the run: the script on disk would otherwise hold a line that
// was never played, and its replay would differ from this game.
std::vector<os::InputEvent> ParseLine(const std::string &line) {
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript(line, error);
    if (!script || script->events.empty()) {
        std::cerr << "soak: the random player wrote a line that is no event: " << line << " (" << error
                  << ")\n";
        std::abort();
    }
    return std::move(script->events);
}

} // namespace

// A replay is copied into m_Player; random play starts with an empty script that Feed extends.
// m_Random takes its seed from m_Settings, not from the moved-from argument, so m_Settings must
// stay declared before it.
SoakBackend::SoakBackend(SoakSettings settings, std::optional<os::InputScript> replay)
    : m_Settings(std::move(settings)), m_Replaying(replay.has_value()),
      m_Player(replay.value_or(os::InputScript{})), m_Random(m_Settings.seed) {
    // A replay writes no script. When the file cannot be opened, m_Script stays null and the
    // random play goes on unrecorded.
    if (!m_Replaying && !m_Settings.scriptOut.empty()) {
        m_Script.reset(std::fopen(m_Settings.scriptOut.c_str(), "w"));
        if (m_Script)
            std::fprintf(
                m_Script.get(),
                "# The soak's random play of seed %llu; replay it headless on a stepped clock of 16 ms%s\n"
                "# start %s\n",
                static_cast<unsigned long long>(m_Settings.seed),
                m_Settings.start.kind == Start::Kind::Save
                    ? ", with the saved scene as the only save (soak_player --replay puts it there)"
                    : "",
                StartName(m_Settings.start).c_str());
    }
}

SoakBackend::~SoakBackend() = default;

// Pump feeds and judges nothing until the script player has been started here.
void SoakBackend::Attach(os::Window &window) {
    (void)window;
    m_Player.Start();
}

void SoakBackend::Present(os::Window &window, std::span<const std::uint32_t> pixels, int width, int height,
                          bool vsync) {
    (void)window;
    (void)pixels;
    (void)width;
    (void)height;
    (void)vsync;
    // Empty until the first frame, so a slow start is not taken for a gap. Look subtracts this
    // from Pump's nowMs, so both must come from the same clock.
    m_LastPresent = os::GetTickCount();
}

void SoakBackend::Pump(std::uint32_t nowMs) {
    // The script's own clock, which event times and the play limits use; nowMs is kept for the
    // gaps between frames and the heroine's watch.
    const std::uint32_t elapsed = m_Player.Elapsed(nowMs);
    m_LastElapsed = elapsed;
    if (!m_Player.IsStarted())
        return;
    // Feeding comes before the player's pump so that events already due can be played in this same
    // pass.
    if (!m_Replaying && !m_Closing)
        Feed(elapsed);
    m_Player.Pump(nowMs);
    Look(nowMs, elapsed);
}

// A new action once the last one is played: the script stays in time order.
void SoakBackend::Feed(std::uint32_t elapsed) {
    if (!m_Player.IsDone())
        return;
    const bool playing = elapsed < m_Settings.playMs;
    // The targets are read from the frame drawn after the pass that asks for
    // them; the action waits for them.
    CKRenderContext *rc = RenderContext();
    // First of two passes: old draw calls are dropped, recording goes on and nothing is queued.
    // The queue is still empty on the next pass, which comes here with m_Recording set and goes on
    // to read the frame.
    if (playing && rc && !m_Recording) {
        rc->ClearDrawCalls();
        rc->SetRecordDrawCalls(true);
        m_Recording = true;
        return;
    }
    const std::vector<Target> targets = playing ? Targets() : std::vector<Target>{};
    // Also reached when the play time ran out between the two passes, so recording does not stay
    // on while the quit is tried.
    if (rc) {
        rc->SetRecordDrawCalls(false);
        rc->ClearDrawCalls();
    }
    m_Recording = false;
    std::vector<std::string> lines;
    // Once the play time is over, another quit attempt is made whenever the queue is empty, until
    // the game ends or Look gives up. Before that, a new game or a loaded save can only be the
    // first action.
    if (!playing)
        lines = m_Random.QuitAttempt(elapsed, OnTitleScreen());
    else if (m_Settings.start.kind == Start::Kind::NewGame && !m_Started)
        lines = m_Random.NewGame(elapsed);
    else if (m_Settings.start.kind == Start::Kind::Save && !m_Started)
        lines = m_Random.LoadNewestSave(elapsed);
    else
        lines = m_Random.NextAction(elapsed, targets);
    m_Started = true;
    for (const std::string &line : lines) {
        for (os::InputEvent &event : ParseLine(line))
            m_Player.Append(std::move(event));
        if (m_Script)
            std::fprintf(m_Script.get(), "%s\n", line.c_str());
    }
    // Flushed after every action, so a crash still leaves the script up to the action that led to
    // it.
    if (m_Script)
        std::fflush(m_Script.get());
}

CKRenderContext *SoakBackend::RenderContext() const {
    CKContext *context = m_Engine ? m_Engine->Context() : nullptr;
    return context ? context->GetPlayerRenderContext() : nullptr;
}

// An empty name stands for any missing link, from engine to scene, so callers can compare it
// without checks of their own.
std::string SoakBackend::SceneName() const {
    CKContext *context = m_Engine ? m_Engine->Context() : nullptr;
    const CKLevel *level = context ? context->GetCurrentLevel() : nullptr;
    const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    return scene && scene->GetName() ? scene->GetName() : "";
}

// The title screen is the level's own scene, before any game scene.
bool SoakBackend::OnTitleScreen() const {
    return SceneName() == "Level Scene";
}

// A save start that did not reach its scene played something else: the
// title screen's Load Game did not load the save.
std::string SoakBackend::CheckSaveLoaded(std::uint32_t elapsed) {
    if (m_Settings.start.kind != Start::Kind::Save || m_SaveLoaded)
        return {};
    // Once seen, the scene stays accepted, since play may move on to others. A start at scene
    // 21040 waits for the name "Scene21040" and fails from 40000 ms on.
    m_SaveLoaded = SceneName() == "Scene" + std::to_string(m_Settings.start.scene);
    if (m_SaveLoaded || elapsed < kSaveLoadedByMs)
        return {};
    return "the save of scene " + std::to_string(m_Settings.start.scene) +
           " was not loaded from the title screen";
}

void SoakBackend::Look(std::uint32_t nowMs, std::uint32_t elapsed) {
    ++m_Passes;
    if (m_Closing) {
        // The game did not react to the close, so the process ends here with status 3. _Exit runs
        // no destructors, hence the flush of the open C streams before it.
        if (elapsed - m_ClosingAt > kCloseLimitMs) {
            std::cerr << "soak: the game did not end after it was closed\n";
            std::fflush(nullptr);
            std::_Exit(3);
        }
        return;
    }
    // The log is read first and on every pass until closing; the later checks run only while no
    // fault is found, so the earliest in this order is the one reported.
    std::string fault = m_Lines.Pass(ReadLogTail());
    // The gap must exceed the limit: after a frame at 10000 ms, a pass at 15000 is still accepted
    // and one at 15016 is a fault.
    if (fault.empty() && m_LastPresent && nowMs - *m_LastPresent > kPresentGapMs)
        fault = "no frame presented for " + std::to_string(nowMs - *m_LastPresent) + " ms";
    if (fault.empty() && m_Passes % kHeroineEvery == 0)
        fault = m_Stuck.Pass(nowMs, HeroineSample());
    if (fault.empty())
        fault = CheckSaveLoaded(elapsed);
    // With 3 minutes of play, 180000 ms, and the default quit limit of 90000, the game must have
    // ended by 270000 ms.
    if (fault.empty() && elapsed > m_Settings.playMs + m_Settings.quitLimitMs)
        fault = "the in-game menu's Quit and the title screen's did not end the game";
    if (!fault.empty())
        Report(fault, elapsed);
}

// Runs once, as Look returns early when m_Closing is set, so m_Fault keeps the first fault. The
// close goes straight to the window and is not written to the script; a replay has to meet the
// fault by itself.
void SoakBackend::Report(const std::string &fault, std::uint32_t elapsed) {
    m_Fault = fault + " (at " + std::to_string(elapsed) + " ms of the script)";
    m_Closing = true;
    m_ClosingAt = elapsed;
    if (os::Window *window = os::InputWindow()) {
        os::InputEvent close;
        close.kind = os::InputEvent::Kind::Close;
        os::ApplyInputEvent(close, *window);
    }
}

// Returns just the bytes added since the last call, so a piece may end in mid-line. With 1000
// bytes read and a size of 1200 it returns 200; a missing or unchanged log gives "".
std::string SoakBackend::ReadLogTail() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(m_Settings.log, error);
    if (error || size == m_LogRead)
        return {};
    // The log was cut to its last part: read it from its start again.
    if (size < m_LogRead)
        m_LogRead = 0;
    std::ifstream in(m_Settings.log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_LogRead));
    std::string text(static_cast<std::size_t>(size - m_LogRead), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read is cut to what arrived, and m_LogRead advances by that much, so the rest comes
    // with the next call.
    text.resize(static_cast<std::size_t>(in.gcount()));
    m_LogRead += text.size();
    return text;
}

// What the screen shows worth aiming at: whatever the last frame drew short
// of the whole screen (widgets, buttons, items, characters), and the visible
// 3D entities (floors among them) as the camera sees their boxes.
std::vector<Target> SoakBackend::Targets() const {
    std::vector<Target> targets;
    CKContext *context = m_Engine ? m_Engine->Context() : nullptr;
    CKRenderContext *rc = RenderContext();
    if (!context || !rc)
        return targets;
    // Clips to the screen, then keeps rectangles at least 2 pixels wide and high and under half
    // the screen, 240000 pixels; one of 800 by 300 is just too large. A rectangle wholly off the
    // screen turns negative when clipped and is dropped.
    const auto add = [&](float left, float top, float right, float bottom) {
        left = std::max(left, 0.0f);
        top = std::max(top, 0.0f);
        right = std::min(right, static_cast<float>(kScreenWidth));
        bottom = std::min(bottom, static_cast<float>(kScreenHeight));
        const float area = (right - left) * (bottom - top);
        if (right - left >= 2.0f && bottom - top >= 2.0f && area < 0.5f * kScreenWidth * kScreenHeight)
            targets.push_back({static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                               static_cast<int>(bottom)});
    };
    for (const CKDrawCall &call : rc->GetDrawCalls()) {
        // The bounds start reversed, so a call without vertices stays negative in size and add
        // drops it.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const VxScreenVertex &v : call.vertices) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
        add(left, top, right, bottom);
    }
    for (CKObject *object : context->GetObjectListByType(CKCID_3DENTITY, true)) {
        auto *entity = static_cast<CK3dEntity *>(object);
        if (!entity->IsVisible())
            continue;
        const VxBbox box = entity->GetBoundingBox(false);
        // A minimum above the maximum marks a box that holds nothing.
        if (box.Min.x > box.Max.x)
            continue;
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        // The three bits of corner choose between Min and Max for x, y and z: corner 5 takes
        // Max.x, Min.y and Max.z.
        for (int corner = 0; corner < 8; ++corner) {
            const VxVector world((corner & 1) ? box.Max.x : box.Min.x, (corner & 2) ? box.Max.y : box.Min.y,
                                 (corner & 4) ? box.Max.z : box.Min.z);
            VxVector screen;
            // A corner that cannot be projected is left out; if none can, the bounds stay reversed
            // and the entity gives no target.
            if (!rc->Transform(&screen, &world))
                continue;
            left = std::min(left, screen.x);
            right = std::max(right, screen.x);
            top = std::min(top, screen.y);
            bottom = std::max(bottom, screen.y);
        }
        add(left, top, right, bottom);
    }
    // What is drawn twice over (a button and its caption) counts once.
    std::sort(targets.begin(), targets.end(), [](const Target &a, const Target &b) {
        return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
    });
    // unique removes only equal neighbours, so it relies on the sort above comparing the same four
    // sides.
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [](const Target &a, const Target &b) {
                                  return std::tie(a.left, a.top, a.right, a.bottom) ==
                                         std::tie(b.left, b.top, b.right, b.bottom);
                              }),
                  targets.end());
    return targets;
}

// The heroine is the visible character whose name starts with "Nirel".
StuckWatch::Sample SoakBackend::HeroineSample() const {
    // Returned with its default values when there is no engine context or no visible heroine.
    StuckWatch::Sample sample;
    CKContext *context = m_Engine ? m_Engine->Context() : nullptr;
    if (!context)
        return sample;
    for (CKObject *object : context->GetObjectListByType(CKCID_CHARACTER, true)) {
        auto *heroine = static_cast<CKCharacter *>(object);
        if (std::string_view(heroine->GetName()).rfind("Nirel", 0) != 0 || !heroine->IsVisible())
            continue;
        VxVector at, facing, up;
        heroine->GetPosition(&at);
        heroine->GetOrientation(&facing, &up);
        sample.x = at.x;
        sample.y = at.y;
        sample.z = at.z;
        sample.facing[0] = facing.x;
        sample.facing[1] = facing.y;
        sample.facing[2] = facing.z;
        if (const CKAnimation *active = heroine->GetActiveAnimation())
            sample.animation = active->GetName();
        // Takes the longest of her animations, not just the active one: 60 frames at 30 a second
        // make 2000 ms. A rate of zero is skipped, as it would be divided by.
        for (int i = 0; i < heroine->GetAnimationCount(); ++i) {
            const CKAnimation *animation = heroine->GetAnimation(i);
            if (animation && animation->GetFrameRate() > 0.0f)
                sample.longestAnimationMs = std::max(
                    sample.longestAnimationMs, 1000.0f * animation->GetLength() / animation->GetFrameRate());
        }
        break;
    }
    return sample;
}

} // namespace soak
