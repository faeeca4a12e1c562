/*
 * Carries the player's calls over to the engine, and turns the window layer's input and clock into
 * what an engine frame expects. Nearly every method first checks the context or one of its
 * managers and otherwise does nothing or gives an empty answer, so calls before CreateContext or
 * after CloseContext have no effect. A behaviour frame runs in order: ResetChronos measures the
 * time step, then Process hands that step and the waiting key changes to the engine. Key and
 * button changes queue up per key in m_Waiting, which Process and InputPreProcess both drain. The
 * render context is kept by id and looked up at each use.
 */
#include "player/EnginePlayerEngine.h"

#include "engine/CKAll.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKSoundManager.h"
#include "engine/VxImage.h"
#include "os/Clock.h"
#include "os/Paths.h"
#include "os/Window.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Desktop virtual keys and the engine's key numbers (DirectInput's).
struct KeyPair {
    int virtualKey;
    int engineKey;
};

// EngineKeyOf searches this table for one key, while FeedInput walks all of it each time. An
// engine number may stand here only once, since every row takes one waiting change per feed and a
// second row would use up two. The numbers also index m_Waiting, so they must stay below
// kWaitingButtons (256), where the mouse buttons begin; the highest here is 0xD3, or 211.
constexpr KeyPair kKeys[] = {
    {os::vk::Escape, 0x01},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {'0', 0x0B},
    {os::vk::Back, 0x0E},
    {os::vk::Tab, 0x0F},
    {'Q', 0x10},
    {'W', 0x11},
    {'E', 0x12},
    {'R', 0x13},
    {'T', 0x14},
    {'Y', 0x15},
    {'U', 0x16},
    {'I', 0x17},
    {'O', 0x18},
    {'P', 0x19},
    {os::vk::Return, 0x1C},
    {'A', 0x1E},
    {'S', 0x1F},
    {'D', 0x20},
    {'F', 0x21},
    {'G', 0x22},
    {'H', 0x23},
    {'J', 0x24},
    {'K', 0x25},
    {'L', 0x26},
    {os::vk::Grave, 0x29},
    {'Z', 0x2C},
    {'X', 0x2D},
    {'C', 0x2E},
    {'V', 0x2F},
    {'B', 0x30},
    {'N', 0x31},
    {'M', 0x32},
    {os::vk::Multiply, 0x37},
    {os::vk::Space, 0x39},
    {os::vk::F1, 0x3B},
    {os::vk::F1 + 1, 0x3C},
    {os::vk::F1 + 2, 0x3D},
    {os::vk::F1 + 3, 0x3E},
    {os::vk::F1 + 4, 0x3F},
    {os::vk::F1 + 5, 0x40},
    {os::vk::F1 + 6, 0x41},
    {os::vk::F1 + 7, 0x42},
    {os::vk::F1 + 8, 0x43},
    {os::vk::F1 + 9, 0x44},
    {os::vk::Numpad0 + 7, 0x47},
    {os::vk::Numpad0 + 8, 0x48},
    {os::vk::Numpad0 + 9, 0x49},
    {os::vk::Subtract, 0x4A},
    {os::vk::Numpad0 + 4, 0x4B},
    {os::vk::Numpad0 + 5, 0x4C},
    {os::vk::Numpad0 + 6, 0x4D},
    {os::vk::Add, 0x4E},
    {os::vk::Numpad0 + 1, 0x4F},
    {os::vk::Numpad0 + 2, 0x50},
    {os::vk::Numpad0 + 3, 0x51},
    {os::vk::Numpad0, 0x52},
    {os::vk::Decimal, 0x53},
    {os::vk::F1 + 10, 0x57},
    {os::vk::F1 + 11, 0x58},
    {os::vk::NumpadEnter, 0x9C},
    {os::vk::Divide, 0xB5},
    {os::vk::Pause, 0xC5},
    {os::vk::Home, 0xC7},
    {os::vk::Up, 0xC8},
    {os::vk::PageUp, 0xC9},
    {os::vk::Left, 0xCB},
    {os::vk::Right, 0xCD},
    {os::vk::End, 0xCF},
    {os::vk::Down, 0xD0},
    {os::vk::PageDown, 0xD1},
    {os::vk::Insert, 0xD2},
    {os::vk::Delete, 0xD3},
};

// The modifiers, whose left and right keys the game's key numbers tell
// apart. A plain modifier that is down with neither side (an input script's
// "shift") counts as the left key.
struct ModifierKeys {
    int plain, left, right;
    int engineLeft, engineRight;
};

constexpr ModifierKeys kModifiers[] = {
    {os::vk::Shift, os::vk::LShift, os::vk::RShift, 0x2A, 0x36},
    {os::vk::Control, os::vk::LControl, os::vk::RControl, 0x1D, 0x9D},
    {os::vk::Alt, os::vk::LAlt, os::vk::RAlt, 0x38, 0xB8},
};

// The mouse buttons by the engine's numbers.
constexpr int kMouseButtonCount = 3;
// The position in this array is the engine's button number, so the order matters. The count has to
// agree with the three extra queues at the end of m_Waiting.
constexpr int kMouseButtons[kMouseButtonCount] = {os::vk::LButton, os::vk::RButton, os::vk::MButton};

// The engine's key number of a desktop key; -1 for none.
int EngineKeyOf(int virtualKey) {
    for (const KeyPair &key : kKeys)
        if (virtualKey == key.virtualKey)
            return key.engineKey;
    // Modifiers are not in kKeys, because one engine number there answers to one desktop key,
    // while the left number here answers to two.
    for (const ModifierKeys &modifier : kModifiers) {
        if (virtualKey == modifier.left || virtualKey == modifier.plain)
            return modifier.engineLeft;
        if (virtualKey == modifier.right)
            return modifier.engineRight;
    }
    // FeedInput drops a change that gets -1, so a key in neither table never reaches a queue.
    return -1;
}

float MillisecondsBetween(std::uint64_t earlierUs, std::uint64_t laterUs) {
    // The subtraction is unsigned: a later time that lies before the earlier one would wrap to a
    // huge value. 16667 microseconds give 16.667.
    return static_cast<float>(laterUs - earlierUs) / 1000.0f;
}

} // namespace

std::uint64_t NextFrameChrono(std::uint64_t chronoUs, std::uint64_t nowUs, std::uint64_t frameUs) {
    const std::uint64_t due = chronoUs + frameUs;
    // The first test keeps the unsigned subtraction from wrapping when a frame comes early. With a
    // chronometer at 100000 and a frame of 16000, the due time is 116000: a frame at 118000 is
    // 2000 late and gives 116000, one at 140000 is 24000 late and gives 140000, and an early one
    // at 110000 gives 110000. A frame length of 0 gives nowUs in every case. The result is never
    // later than nowUs, which the later elapsed-time subtractions rely on.
    return nowUs >= due && nowUs - due < frameUs ? due : nowUs;
}

CEnginePlayerEngine::CEnginePlayerEngine() = default;

CEnginePlayerEngine::~CEnginePlayerEngine() {
    // CloseContext sets the pointer to null, so a context that was closed by hand is not closed a
    // second time here. Shutdown of the engine itself remains the caller's step.
    if (m_Context != nullptr)
        CloseContext();
}

int CEnginePlayerEngine::StartUp() {
    return CKStartUp();
}

bool CEnginePlayerEngine::HasPluginManager() {
    return CKGetPluginManager() != nullptr;
}

void CEnginePlayerEngine::ParsePlugins(const std::string &folder) {
    if (CKPluginManager *plugins = CKGetPluginManager())
        plugins->ParsePlugins(os::ResolvePath(folder).string());
}

int CEnginePlayerEngine::GetPluginCount(int category) {
    CKPluginManager *plugins = CKGetPluginManager();
    return plugins != nullptr ? plugins->GetPluginCount(category) : 0;
}

void CEnginePlayerEngine::Shutdown() {
    CKShutdown();
}

int CEnginePlayerEngine::CreateContext(os::Window *window) {
    CKContext *context = nullptr;
    int result = CKCreateContext(&context, window, 0, 0);
    if (result == CK_OK) {
        // The member is set before the sound device is opened, because OpenSoundDevice uses
        // m_Context without a check. A missing sound device does not change the result of this
        // method.
        m_Context = context;
        OpenSoundDevice();
    }
    return result;
}

// Sounds are heard where a person sees the window; a headless run stays
// silent, its sound cursors following the frame time.
void CEnginePlayerEngine::OpenSoundDevice() {
    CKSoundManager *sound = m_Context->GetSoundManager();
    if (sound == nullptr || !os::CurrentWindowBackend().ShowsWindows())
        return;
    std::string failure;
    std::unique_ptr<VxSoundDevice> device = VxOpenSoundDevice(failure);
    if (!device) {
        DebugLog("No sound device (%s): the game goes on in silence\n", failure.c_str());
        return;
    }
    // The sound manager takes over ownership of the device; nothing here keeps a pointer to it.
    sound->SetDevice(std::move(device));
}

void CEnginePlayerEngine::SetVirtoolsVersion(int type, std::uint32_t version) {
    (void)type;
    (void)version;
}

CKRenderManager *CEnginePlayerEngine::RenderManager() const {
    // The manager is asked for on each call rather than stored, so no pointer to it can outlive
    // the context.
    return m_Context != nullptr ? m_Context->GetRenderManager() : nullptr;
}

CKRenderContext *CEnginePlayerEngine::RenderContext() const {
    // Looked up by id: clearing the context destroys it with every other
    // object, and the shut-down still asks for it afterwards.
    return m_Context != nullptr ? static_cast<CKRenderContext *>(m_Context->GetObject(m_RenderContextId))
                                : nullptr;
}

bool CEnginePlayerEngine::HasRenderManager() {
    return RenderManager() != nullptr;
}

bool CEnginePlayerEngine::HasInputManager() {
    return m_Context != nullptr && m_Context->GetInputManager() != nullptr;
}

bool CEnginePlayerEngine::HasTimeManager() {
    return m_Context != nullptr && m_Context->GetTimeManager() != nullptr;
}

// The answer points into m_Driver, which the next successful call overwrites. A caller that
// compares several drivers has to copy what it needs before asking for the next one.
const PlayerDriverDescription *CEnginePlayerEngine::GetDriverDescription(int driver) {
    CKRenderManager *renderManager = RenderManager();
    const VxDriverDesc *desc =
        renderManager != nullptr ? renderManager->GetRenderDriverDescription(driver) : nullptr;
    if (desc == nullptr)
        return nullptr;
    // Assigning a whole new description empties the mode list first; otherwise the modes of an
    // earlier driver would stay in front of this one's.
    m_Driver = {desc->name, desc->capsFlags, {}};
    for (const VxDisplayMode &mode : desc->displayModes)
        m_Driver.modes.push_back({mode.width, mode.height, mode.bpp});
    return &m_Driver;
}

void CEnginePlayerEngine::Reset() {
    if (m_Context != nullptr)
        m_Context->Reset();
}

void CEnginePlayerEngine::ClearAll() {
    // The stored render context id is left as it is. RenderContext looks it up again on the next
    // use, so no stale pointer is followed.
    if (m_Context != nullptr)
        m_Context->ClearAll();
}

void CEnginePlayerEngine::CloseContext() {
    CKCloseContext(m_Context);
    m_Context = nullptr;
    // The id had a meaning only within the closed context. Left in place, it could name an
    // unrelated object in a context created later, and RenderContext casts without checking the
    // type.
    m_RenderContextId = 0;
}

bool CEnginePlayerEngine::AddBigFile(const std::string &file) {
    CKPathManager *paths = m_Context != nullptr ? m_Context->GetPathManager() : nullptr;
    return paths != nullptr && paths->AddBigFile(file);
}

void CEnginePlayerEngine::AddPath(int category, const std::string &folder) {
    if (CKPathManager *paths = m_Context != nullptr ? m_Context->GetPathManager() : nullptr)
        paths->AddPath(category, folder);
}

int CEnginePlayerEngine::GetPathCount(int category) {
    CKPathManager *paths = m_Context != nullptr ? m_Context->GetPathManager() : nullptr;
    return paths != nullptr ? paths->GetPathCount(category) : 0;
}

std::string CEnginePlayerEngine::GetPathName(int category, int index) {
    CKPathManager *paths = m_Context != nullptr ? m_Context->GetPathManager() : nullptr;
    return paths != nullptr ? paths->GetPathName(category, index) : std::string();
}

bool CEnginePlayerEngine::RemovePath(int category, int index) {
    CKPathManager *paths = m_Context != nullptr ? m_Context->GetPathManager() : nullptr;
    return paths != nullptr && paths->RemovePath(category, index);
}

bool CEnginePlayerEngine::IsSoundManagerInitialized() {
    CKSoundManager *sound = m_Context != nullptr ? m_Context->GetSoundManager() : nullptr;
    return sound != nullptr && sound->IsInitialized();
}

bool CEnginePlayerEngine::GetVariableInt(const char *name, int &value) {
    CKVariableManager *variables = m_Context != nullptr ? m_Context->GetVariableManager() : nullptr;
    // Without a variable manager the caller's value is left untouched, so the result has to be
    // checked before the value is used.
    return variables != nullptr && variables->GetValue(name, &value) == CK_OK;
}

void CEnginePlayerEngine::SetRenderOption(const char *name, int value) {
    if (CKRenderManager *renderManager = RenderManager())
        renderManager->SetRenderOptions(name, static_cast<CKDWORD>(value));
}

bool CEnginePlayerEngine::CreateRenderContext(os::Window *window, int driver, const os::Rect &rect,
                                              bool fullScreen, int bpp, int zbpp, int stencilBpp,
                                              int refreshRate) {
    (void)zbpp;
    (void)stencilBpp;
    CKRenderManager *renderManager = RenderManager();
    // The window is tested before the driver is selected, so a call without a window leaves the
    // current driver alone.
    if (renderManager == nullptr || window == nullptr || !renderManager->SetCurrentDriver(driver))
        return false;
    CKRenderContext *renderContext = renderManager->CreateRenderContext(rect.Width(), rect.Height());
    if (renderContext == nullptr)
        return false;
    renderContext->SetWindow(window);
    // Only this method stores an id other than 0, and always that of a render context, which is
    // what makes the static cast in RenderContext valid.
    m_RenderContextId = renderContext->GetID();
    renderManager->SetPlayerRenderContext(renderContext);
    // The context already has its window and is the render manager's player context by the time
    // the mode is switched. A result of true means that the render context exists; whether the
    // display is in full screen is a separate question for IsFullScreen.
    if (fullScreen)
        renderManager->GoFullScreen(rect.Width(), rect.Height(), bpp, driver, refreshRate);
    return true;
}

void CEnginePlayerEngine::DestroyRenderContext() {
    CKRenderManager *renderManager = RenderManager();
    // Full screen is left while the render context still exists, and only then is the context
    // destroyed.
    if (renderManager != nullptr && renderManager->IsFullScreen())
        renderManager->StopFullScreen();
    if (CKRenderContext *renderContext = RenderContext();
        renderContext != nullptr && renderManager != nullptr)
        renderManager->DestroyRenderContext(renderContext);
    // Cleared even when the lookup found nothing, as happens after ClearAll has already destroyed
    // the object.
    m_RenderContextId = 0;
}

void CEnginePlayerEngine::SetCurrentRenderOptions(std::uint32_t options) {
    if (CKRenderContext *renderContext = RenderContext())
        renderContext->SetCurrentRenderOptions(options);
}

void CEnginePlayerEngine::SetMipmapLodBias(int stage, float bias) {
    // The software frame buffer samples textures without mipmaps.
    (void)stage;
    (void)bias;
}

void CEnginePlayerEngine::ClearRenderContext(std::uint32_t flags, std::uint32_t stencil) {
    if (CKRenderContext *renderContext = RenderContext())
        renderContext->Clear(flags, stencil);
}

// The render context shows its frames in the window itself (it was given the
// window at its creation), so frames that the game draws while a load blocks
// the main loop reach the screen too.
void CEnginePlayerEngine::BackToFront(std::uint32_t flags) {
    (void)flags;
    if (CKRenderContext *renderContext = RenderContext())
        renderContext->BackToFront();
}

void CEnginePlayerEngine::Render(std::uint32_t flags) {
    if (CKRenderContext *renderContext = RenderContext())
        renderContext->Render(flags);
}

bool CEnginePlayerEngine::IsFullScreen() {
    CKRenderManager *renderManager = RenderManager();
    // The manager needs no check of its own: a render context is found only if the render manager
    // created it earlier, and the first operand stops the evaluation when there is none.
    return RenderContext() != nullptr && renderManager->IsFullScreen();
}

void CEnginePlayerEngine::StopFullScreen() {
    if (CKRenderManager *renderManager = RenderManager())
        renderManager->StopFullScreen();
}

void CEnginePlayerEngine::GoFullScreen(int width, int height, int bpp, int driver, int refreshRate) {
    if (CKRenderManager *renderManager = RenderManager();
        renderManager != nullptr && RenderContext() != nullptr)
        renderManager->GoFullScreen(width, height, bpp, driver, refreshRate);
}

int CEnginePlayerEngine::LoadComposition(const std::string &file) {
    // This is the one failure decided here; any other code comes from the engine unchanged.
    if (m_Context == nullptr)
        return CKERR_INVALIDPARAMETER;
    // The engine reports why a composition did not load.
    return m_Context->Load(file.c_str(), nullptr, CK_LOAD_DEFAULT);
}

bool CEnginePlayerEngine::HasCurrentLevel() {
    return m_Context != nullptr && m_Context->GetCurrentLevel() != nullptr;
}

void CEnginePlayerEngine::AttachRenderContextToLevel() {
    CKLevel *level = m_Context != nullptr ? m_Context->GetCurrentLevel() : nullptr;
    CKRenderContext *renderContext = RenderContext();
    if (level == nullptr || renderContext == nullptr)
        return;
    // Counting down keeps the remaining indices valid as the list shrinks: with three contexts it
    // removes 2, 1 and 0, while counting up would skip entries. Afterwards the level draws only
    // into the player's render context, whatever was attached before, and calling this twice does
    // not attach it twice.
    for (int i = level->GetRenderContextCount() - 1; i >= 0; --i)
        level->RemoveRenderContext(level->GetRenderContext(i));
    level->AddRenderContext(renderContext, true);
}

void CEnginePlayerEngine::LaunchDefaultScene() {
    if (CKLevel *level = m_Context != nullptr ? m_Context->GetCurrentLevel() : nullptr)
        level->LaunchScene(nullptr, 0, CK_SCENEOBJECTRESET_RESET);
}

bool CEnginePlayerEngine::HasCurrentScene() {
    CKLevel *level = m_Context != nullptr ? m_Context->GetCurrentLevel() : nullptr;
    return level != nullptr && level->GetCurrentScene() != nullptr;
}

void CEnginePlayerEngine::PrepareSceneBackground() {
    CKLevel *level = m_Context != nullptr ? m_Context->GetCurrentLevel() : nullptr;
    if (CKScene *scene = level != nullptr ? level->GetCurrentScene() : nullptr) {
        // The colour is stored in the scene before its environment settings are applied, so the
        // order of these two calls should be kept.
        scene->SetBackgroundColor(0);
        scene->ApplyEnvironmentSettings();
    }
}

void CEnginePlayerEngine::Play() {
    if (m_Context != nullptr)
        m_Context->Play();
}

void CEnginePlayerEngine::Pause() {
    if (m_Context != nullptr)
        m_Context->Pause();
}

bool CEnginePlayerEngine::IsPlaying() {
    return m_Context != nullptr && m_Context->IsPlaying();
}

void CEnginePlayerEngine::Process() {
    if (m_Context == nullptr)
        return;
    // The step was measured by the last ResetChronos with behaviour set, so that call has to come
    // before this one in each frame. Without it, the previous step would be handed over again.
    if (CKTimeManager *time = m_Context->GetTimeManager())
        time->SetLastDeltaTime(static_cast<float>(m_ProcessDeltaMs));
    // A paused context runs no frame here: the input waits for the frame that runs.
    if (m_Context->IsPlaying())
        FeedInput();
    // The context's own Process is called while paused too; only the input is held back.
    m_Context->Process();
}

void CEnginePlayerEngine::FeedInput() {
    // m_Context is used unchecked, so both callers, Process and InputPreProcess, make sure of it
    // first.
    CKInputManager *input = m_Context->GetInputManager();
    if (input == nullptr)
        return;
    // All changes since the last feed are sorted into queues before any state is read, so the
    // loops below already see the newest ones.
    for (const os::KeyChange &change : os::TakeKeyChanges()) {
        // Mouse buttons arrive in the same list as keys and are tried first. The right button is
        // at position 1 and so goes to queue 257; a key such as 'A' goes to queue 0x1E.
        const int *button = std::find(std::begin(kMouseButtons), std::end(kMouseButtons), change.key);
        const int index = button != std::end(kMouseButtons)
                              ? kWaitingButtons + static_cast<int>(button - std::begin(kMouseButtons))
                              : EngineKeyOf(change.key);
        if (index >= 0)
            m_Waiting[static_cast<std::size_t>(index)].push_back(change.down);
    }
    // Every key is reported on every feed, changed or not. If 'A' is tapped between two frames,
    // its queue holds down and up: this feed reports down, the next reports up, and after that the
    // live state is used again.
    for (const KeyPair &key : kKeys)
        input->SetKeyDown(key.engineKey, NextState(key.engineKey, os::IsKeyDown(key.virtualKey)));
    for (const ModifierKeys &modifier : kModifiers) {
        const bool right = os::IsKeyDown(modifier.right);
        // A plain modifier that is down together with the right key is taken to be that right key.
        // Without the second condition, holding the right shift could press the left one in the
        // game as well.
        const bool left = os::IsKeyDown(modifier.left) || (os::IsKeyDown(modifier.plain) && !right);
        input->SetKeyDown(modifier.engineLeft, NextState(modifier.engineLeft, left));
        input->SetKeyDown(modifier.engineRight, NextState(modifier.engineRight, right));
    }
    os::Point cursor = os::CursorPosition();
    input->SetMousePosition(cursor.x, cursor.y);
    for (int button = 0; button < kMouseButtonCount; ++button)
        input->SetMouseButton(button,
                              NextState(kWaitingButtons + button, os::IsKeyDown(kMouseButtons[button])));
    // The wheel movement is added rather than set, because it is a distance travelled since the
    // last feed and not a position.
    input->AddWheel(os::TakeWheelDelta());
    for (int index = 0; index < os::kJoystickCount; ++index) {
        const os::JoystickState pad = os::Joystick(index);
        input->SetJoystickAttached(index, pad.attached);
        input->SetJoystickButtons(index, pad.buttons);
        input->SetJoystickPosition(index, pad.x, pad.y, pad.z);
    }
}

// Each call uses up one change, so a feed must call this exactly once per index. The live state
// counts only when nothing waits; otherwise a key already released would hide a press that the
// game has not seen. A double click queues down, up, down, up and takes four feeds to play out.
bool CEnginePlayerEngine::NextState(int index, bool now) {
    std::vector<bool> &waiting = m_Waiting[static_cast<std::size_t>(index)];
    if (waiting.empty())
        return now;
    const bool next = waiting.front();
    waiting.erase(waiting.begin());
    return next;
}

void CEnginePlayerEngine::ChangeLimitOptions(std::uint32_t frameRate, std::uint32_t behaviourRate) {
    if (CKTimeManager *time = m_Context != nullptr ? m_Context->GetTimeManager() : nullptr)
        time->ChangeLimitOptions(frameRate, behaviourRate);
}

void CEnginePlayerEngine::SetMinimumDeltaTime(float ms) {
    if (CKTimeManager *time = m_Context != nullptr ? m_Context->GetTimeManager() : nullptr)
        time->SetMinimumDeltaTime(ms);
}

void CEnginePlayerEngine::SetMaximumDeltaTime(float ms) {
    if (CKTimeManager *time = m_Context != nullptr ? m_Context->GetTimeManager() : nullptr)
        time->SetMaximumDeltaTime(ms);
}

void CEnginePlayerEngine::GetTimeToWaitForLimits(float &render, float &behaviour) {
    CKTimeManager *time = m_Context != nullptr ? m_Context->GetTimeManager() : nullptr;
    // Both outputs keep the caller's values here, so the caller should give them a start value.
    if (time == nullptr)
        return;
    // One reading of the clock serves both waits, so they are measured from the same instant.
    const std::uint64_t now = os::GetTickCountMicroseconds();
    render = time->GetTimeToWaitForLimits(MillisecondsBetween(m_RenderChronoUs, now));
    behaviour = time->GetTimeToWaitForLimits(MillisecondsBetween(m_ProcessChronoUs, now));
}

void CEnginePlayerEngine::ResetChronos(bool render, bool behaviour) {
    CKTimeManager *time = m_Context != nullptr ? m_Context->GetTimeManager() : nullptr;
    // The shortest frame the limits allow: what is left of it right after a frame.
    const float frameMs = time != nullptr ? time->GetTimeToWaitForLimits(0.0f) : 0.0f;
    // Rounding up keeps the scheduled frame from being shorter than the limit: 16.6667 ms become
    // 16667 microseconds, not 16666. Without a time manager the length is 0, and both chronometers
    // simply move to now.
    const auto frameUs = static_cast<std::uint64_t>(std::ceil(frameMs * 1000.0f));
    const std::uint64_t now = os::GetTickCountMicroseconds();
    if (render)
        m_RenderChronoUs = NextFrameChrono(m_RenderChronoUs, now, frameUs);
    if (behaviour) {
        // The frame time of the behaviour step that follows.
        m_ProcessDeltaMs = MillisecondsBetween(m_LastProcessUs, now);
        // This holds the time the step really came, while the chronometer below holds the time it
        // was due. With steps coming at 100000, 118000 and 132000, the frame times are 18 and 14
        // ms, which add up to the 32 ms that passed. Measured from a due time of 116000, the
        // second would be 16 ms and count 2 ms twice. It has to be updated after the frame time is
        // taken, or that time would be 0.
        m_LastProcessUs = now;
        m_ProcessChronoUs = NextFrameChrono(m_ProcessChronoUs, now, frameUs);
    }
}

bool CEnginePlayerEngine::IsJoystickAttached(int joystick) {
    CKInputManager *input = m_Context != nullptr ? m_Context->GetInputManager() : nullptr;
    return input != nullptr && input->IsJoystickAttached(joystick);
}

std::uint32_t CEnginePlayerEngine::GetJoystickButtons(int joystick) {
    CKInputManager *input = m_Context != nullptr ? m_Context->GetInputManager() : nullptr;
    return input != nullptr ? input->GetJoystickButtonsState(joystick) : 0;
}

// Frames that run no behaviours (a cinematic, a pause) still take the
// window's input, so that what happened meanwhile is not kept for later.
void CEnginePlayerEngine::InputPreProcess() {
    if (CKInputManager *input = m_Context != nullptr ? m_Context->GetInputManager() : nullptr) {
        // The feed comes before PreProcess, so the manager works on this frame's state. Process
        // drains the same queues when the context plays, so using both in one frame would move
        // each key on by two changes.
        FeedInput();
        input->PreProcess();
    }
}

void CEnginePlayerEngine::InputPostProcess() {
    if (CKInputManager *input = m_Context != nullptr ? m_Context->GetInputManager() : nullptr)
        input->PostProcess();
}

void CEnginePlayerEngine::InputOnPause() {
    if (CKInputManager *input = m_Context != nullptr ? m_Context->GetInputManager() : nullptr)
        input->OnCKPause();
}
