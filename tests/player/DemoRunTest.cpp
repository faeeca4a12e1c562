// The main job as the README runs it: the game folder as the build assembles
// it, the player started in it headless with the demo's input script (on a
// stepped clock, where the README's run has the machine's); and the
// same demo played inside the test's own process, where its objects can be
// looked at while it runs.

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"
#include "os/Clock.h"
#include "os/Files.h"
#include "os/HeadlessWindow.h"
#include "os/Paths.h"
#include "os/System.h"
#include "player/EnginePlayerEngine.h"
#include "player/PlayerMain.h"
#include "shared/GameOptions.h"
#include "shared/ResetGlobals.h"
#include "support/RuntimeSandbox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGameDir = MORVANE_GAME_DIR;
const fs::path kDemoDir = MORVANE_DEMO_DIR;
// The input scripts end the demo through its menus; a player that does not
// end is stopped well after that.
constexpr int kPlayerTimeLimitSeconds = 480;

::testing::AssertionResult InOrder(const std::string &log, const std::vector<std::string> &lines) {
    std::size_t at = 0;
    for (const std::string &line : lines) {
        std::size_t found = log.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\"\n" << log;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

// A copy of the built game folder with no log and fresh options.
fs::path CopyGame(const fs::path &folder) {
    const fs::path game = folder / "game";
    fs::copy(kGameDir, game, fs::copy_options::recursive);
    fs::remove(game / "debug.log");
    fs::remove_all(game / "Morvane 2 Demo Saves");
    fs::create_directory(game / "Morvane 2 Demo Saves");
    return game;
}

std::string At(int ms, const std::string &event) {
    return std::to_string(ms) + " " + event + "\n";
}

std::string ClickAt(int ms, int x, int y) {
    return At(ms, "move " + std::to_string(x) + " " + std::to_string(y)) + At(ms + 100, "press left") +
           At(ms + 150, "release left");
}

// From `at` on, in the harbour: a click where the keeper's talk has its
// Back, then Escape, the board's menu button, the in-game menu's Quit and
// Yes: the title screen, whose Quit Game and Yes end the game. The close a
// minute later is only a backstop.
std::string QuitThroughTheMenus(int at) {
    return ClickAt(at, 110, 375) + At(at + 1500, "key escape") + ClickAt(at + 2300, 80, 40) +
           ClickAt(at + 3200, 400, 431) + ClickAt(at + 4100, 321, 387) + ClickAt(at + 8100, 432, 504) +
           ClickAt(at + 9100, 321, 387) + At(at + 60000, "close");
}

// New Game on the title screen; then the events in between (times in ms,
// before quitAt); from quitAt on the menus end the game.
std::string NewGameThenQuit(int quitAt, const std::string &between = "") {
    return ClickAt(5500, 432, 223) + between + QuitThroughTheMenus(quitAt);
}

// A time (ms) when the lighthouse has shown for a while after
// NewGameToTheLighthouseThenQuit's clicks.
constexpr int kInTheLighthouse = 37000;

// As a player goes to the lighthouse: New Game; the events in between
// (before 13000); the keeper's talk ended and his number dialled and sent
// from the keypad it leaves; the letter pinned to the harbour wall clicked,
// unfolded in its close-up, folded, put away and left by the close-up's
// back button; then the boat at the end of the quay. The lighthouse stays
// until `stay` ms after kInTheLighthouse, when its back button leads to the
// harbour, where the menus end the game as in NewGameThenQuit.
std::string NewGameToTheLighthouseThenQuit(int stay, const std::string &between = "") {
    std::string script = ClickAt(5500, 432, 223) + between + ClickAt(13500, 110, 375);
    int ms = 14000;
    for (auto [x, y] : {std::pair{82, 303}, {34, 214}, {127, 214}, {34, 242}, {41, 186}}) {
        script += ClickAt(ms, x, y);
        ms += 300;
    }
    script += ClickAt(17500, 364, 342) + ClickAt(24500, 400, 300) + ClickAt(25200, 776, 576) +
              At(25600, "press right") + At(25650, "release right") + ClickAt(26000, 776, 576) +
              ClickAt(29000, 660, 405) + ClickAt(kInTheLighthouse + stay, 400, 545);
    return script + QuitThroughTheMenus(kInTheLighthouse + stay + 4000);
}

struct InProcessRun {
    int status = -1;
    std::string log;
};

// The demo played inside this process, in a sandbox with its own copy of the
// game folder, by the input script given, on a stepped clock (60 frames a
// second of game time, however fast the machine), with the engine given
// (one that looks at the game while it runs). prepareGame may change the
// game folder's copy before the run. Gives PlayerMain's status and the
// run's debug.log; the process is left as it was.
InProcessRun PlayInProcess(const std::string &input, std::unique_ptr<CEnginePlayerEngine> engine,
                           const std::function<void(const fs::path &game)> &prepareGame = {}) {
    testing_support::RuntimeSandbox sandbox;
    const fs::path game = CopyGame(sandbox.Folder().Path());
    if (prepareGame)
        prepareGame(game);
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript(input, error);
    if (!script) {
        ADD_FAILURE() << "the input script: " << error;
        return {};
    }
    InProcessRun run;
    {
        testing_support::CurrentFolder current(game);
        os::SetDocumentsFolder(sandbox.Folder().Path() / "documents");
        // The game takes its working folder from the program's own.
        os::SetExecutablePath(game / "player");
        os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(std::move(*script)));
        os::StepClock(16);
        run.status = PlayerMain("", std::move(engine), game);
        os::ReleaseClock();
        ResetSharedGlobals();
        os::SetDocumentsFolder(std::nullopt);
        os::SetExecutablePath(std::nullopt);
    }
    run.log = os::ReadTextFile(game / "debug.log").value_or("");
    return run;
}

// On a stepped clock, so that the session's clicks meet their screens
// however busy the machine is.
TEST(DemoRun, PlaysTheHarbourAndEndsThroughTheMenus) {
    testing_support::TempFolder folder;
    const fs::path game = CopyGame(folder.Path());

    const std::string command = "cd '" + game.string() + "' && MORVANE_RUNTIME_DIR='" +
                                (folder.Path() / "run").string() +
                                "' MORVANE_WINDOW=headless MORVANE_STEPPED_CLOCK=16 MORVANE_INPUT_SCRIPT='" +
                                (kDemoDir / "headless.input").string() + "' timeout -k 10 " +
                                std::to_string(kPlayerTimeLimitSeconds) + " ./player > output.txt 2>&1";
    int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << os::ReadTextFile(game / "output.txt").value_or("");

    std::string log = os::ReadTextFile(game / "debug.log").value_or("");
    EXPECT_TRUE(
        InOrder(log, {"\n----- Starting Morvane 2 version 1.0.0.11, ", "Loading the .Cmo\n",
                      "Using data file language: 'English'\n", ".Cmo loaded\n", "MorvaneBootInit: Preload\n",
                      "MorvaneBootInit: Array\n", "MorvaneBootInit: Done\n", "  Warping from -1 to -3",
                      "  Warping from -1 to 21030", "Loaded 'harbour.cmo'", "  Warping from 21030 to -3",
                      "Shutting down CCKApplication.\n", "-- g_DynamicArray.Clear()\n",
                      "-- g_SceneManager.OnCKReset()\n", "-- g_MultiPanEffectManager.OnCKReset()\n",
                      "CCKApplication destroyed.\n", "----- Stopping Morvane 2 version 1.0.0.11, "}));
    // The task switch comes at its time, wherever the game then is.
    EXPECT_TRUE(InOrder(log, {"User has task switched: deactivating.\n",
                              "User has task switched: activating.\n", "Shutting down CCKApplication.\n"}));
    // The script's clicks ended the game (the title screen's Quit Game and
    // Yes), not its close; nothing else left the harbour, whatever the time.
    EXPECT_EQ(log.find("Received WM_QUIT message."), std::string::npos) << log;
    EXPECT_EQ(log.find("Loaded 'letter.cmo'"), std::string::npos) << log;
    EXPECT_EQ(log.find("Loaded 'lighthouse.cmo'"), std::string::npos) << log;
    // Every scene found its composition, its camera and its pictures.
    for (const char *fault : {"can't find the CMO", "Can't find the scene", "Can't find camera",
                              "Problem: the camera", "Could not load image (sc", "Could not load file",
                              "wasn't loaded", "was not loaded", "Invalid crop"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // Options and saves stay in the game folder.
    EXPECT_TRUE(fs::exists(game / "Morvane 2 Demo Saves" / "Config.dat"));
    // The cinematics: the company intro, the pre-intro (skipped by Escape)
    // and the one the level script asks for, each found and played.
    EXPECT_TRUE(
        InOrder(log, {"  Playing cinematic 'Intro_quarnell.bik'\n", "  Playing cinematic 'CI_PreIntro.bik'\n",
                      "  Starting cinematic playback 'CI1_Demo.bik'...", "done\n"}));
    EXPECT_EQ(log.find("Unable to open bink"), std::string::npos) << log;
    EXPECT_EQ(log.find("Old Dx7SoundManager"), std::string::npos) << log;
    EXPECT_EQ(log.find("BinkAnimBloc"), std::string::npos) << log;
    EXPECT_EQ(log.find("BinkWaterBloc"), std::string::npos) << log;
}

TEST(DemoRun, BaseCompositionHoldsTheBootBlockAndTheThirteenTables) {
    ASSERT_EQ(CKStartUp(), CK_OK);
    CKGetPluginManager()->ParsePlugins((kGameDir / "Dlls").string());
    {
        CKContext context;
        std::string error;
        ASSERT_EQ(context.Load((kGameDir / "Cmo" / "BaseCMO.cmo").c_str(), nullptr, CK_LOAD_DEFAULT, &error),
                  CK_OK)
            << error;
        EXPECT_NE(context.GetObjectByName("Morvane2 Boot"), nullptr);
        for (const char *table : {"GameStateArray", "PersoArray", "ConceptArray", "ItemArray", "DialogArray",
                                  "ExpressionArray", "AreaArray", "SceneArray", "AnimDialogArray",
                                  "TextArray", "SceneNodeArray", "ScenePanArray", "CinematicArray"})
            EXPECT_NE(context.GetObjectByNameAndClass(table, CKCID_DATAARRAY), nullptr) << table;
        context.Reset();
        context.ClearAll();
    }
    CKShutdown();
}

// The harbour's wall mask as the engine holds it after the mask block's first
// fetch: the background's colour under the mask's alpha, the crates and the
// pinned letter (foreground sprites) over the part they cover but for the
// last row and column.
struct MaskCheck {
    bool fetched = false;
    int mismatches = -1;
    std::string firstMismatch;
};

std::uint32_t PixelOf(CKBitmapData *bitmap, int x, int y) {
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(bitmap->LockSurfacePtr());
    const std::uint32_t value = pixels ? pixels[y * bitmap->GetWidth() + x] : 0;
    bitmap->ReleaseSurfacePtr();
    return value;
}

void CheckHarbourMask(CKContext &context, MaskCheck &check) {
    auto *mapper = static_cast<CKBehavior *>(context.GetObjectByNameAndClass("Wall Mask", CKCID_BEHAVIOR));
    CKBOOL processed = 0;
    if (!mapper || mapper->GetLocalParameterValue(0, &processed) != CK_OK || !processed)
        return;
    auto *texture = static_cast<CKTexture *>(context.GetObjectByNameAndClass("harbour_wall", CKCID_TEXTURE));
    auto *background = static_cast<CKSprite *>(context.GetObjectByNameAndClass("sc21030-0-0", CKCID_SPRITE));
    auto *crates = static_cast<CKSprite *>(context.GetObjectByNameAndClass("E_crates", CKCID_SPRITE));
    auto *letter = static_cast<CKSprite *>(context.GetObjectByNameAndClass("E_letter", CKCID_SPRITE));
    check.fetched = true;
    if (!texture || !background || !crates || !letter || texture->GetWidth() != 128 ||
        texture->GetHeight() != 128) {
        check.firstMismatch = "a mask object is missing or has the wrong size";
        return;
    }
    constexpr int kCropX = 320, kCropY = 300;
    // The foreground sprites over the wall at their places: the crates and
    // the letter pinned to it.
    const struct {
        CKSprite *sprite;
        int x, y;
    } over[] = {{crates, 400, 380}, {letter, 352, 332}};
    check.mismatches = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int column = kCropX + x, row = kCropY + y;
            // The mask's red channel: the wall's rectangle (20, 20, 92 x 108).
            const std::uint32_t alpha = x >= 20 && x < 112 && y >= 20 ? 0xFF000000u : 0u;
            std::uint32_t colour = PixelOf(background, column, row);
            for (const auto &[sprite, left, top] : over)
                if (column >= left && column < left + sprite->GetWidth() && row >= top &&
                    row < top + sprite->GetHeight() && x < 127 && y < 127)
                    colour = PixelOf(sprite, column - left, row - top);
            const std::uint32_t expected = (colour & 0x00FFFFFFu) | alpha;
            const std::uint32_t actual = PixelOf(texture, x, y);
            if (actual != expected && check.mismatches++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %08x, expected %08x", x, y, actual, expected);
                check.firstMismatch = text;
            }
        }
}

// The name of the scene the level plays; empty before there is one.
std::string CurrentSceneName(const CKContext *context) {
    const CKLevel *level = context ? context->GetCurrentLevel() : nullptr;
    const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    return scene ? scene->GetName() : "";
}

// The real engine, looking at the harbour's mask after each frame it draws.
class WatchedEngine : public CEnginePlayerEngine {
public:
    explicit WatchedEngine(MaskCheck &check) : m_Check(check) {}
    void Render(std::uint32_t flags) override {
        CEnginePlayerEngine::Render(flags);
        if (!m_Check.fetched && Context())
            CheckHarbourMask(*Context(), m_Check);
    }

private:
    MaskCheck &m_Check;
};

TEST(DemoRun, InProcessTheHarbourMaskHoldsTheBackgroundUnderItsAlpha) {
    MaskCheck check;
    const InProcessRun run =
        PlayInProcess(NewGameToTheLighthouseThenQuit(2000), std::make_unique<WatchedEngine>(check));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(check.fetched) << run.log;
    EXPECT_EQ(check.mismatches, 0) << check.firstMismatch;
    EXPECT_TRUE(
        InOrder(run.log, {"Loaded 'harbour.cmo'", "Loaded 'lighthouse.cmo'", "CCKApplication destroyed.\n"}));
}

// The lighthouse's effects corner, two seconds into the scene and half a
// second later: the cube's reflection shows in the mirror floor under it and
// stops at the floor's near edge; the scene is fogged but for the one of two
// white lanterns that is excluded from fog; the cube's shadow darkens the
// wall's receiver; the morph holds its blend of two shapes; the ball moves
// along the wall, held off it by the slider.
struct CornerCheck {
    int framesInScene = 0;
    bool sampled = false;
    std::uint32_t cube = 0, reflection = 0, pastTheMirror = 0;
    std::uint32_t foggedLantern = 0, clearLantern = 0, shadowOnTheWall = 0, wallInTheLight = 0;
    VxVector morphApex, ballEarlier, ballLater;
};

bool Reddish(std::uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > 30 && 2 * r > 3 * g && 2 * r > 3 * b;
}

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

VxVector PositionOf(CKContext &context, const char *name) {
    VxVector at;
    if (auto *entity = CKCast<CK3dEntity>(context.GetObjectByName(name), CKCID_3DENTITY))
        entity->GetPosition(&at);
    return at;
}

class CornerEngine : public CEnginePlayerEngine {
public:
    explicit CornerEngine(CornerCheck &check) : m_Check(check) {}
    void Render(std::uint32_t flags) override {
        CEnginePlayerEngine::Render(flags);
        CKContext *context = Context();
        if (m_Check.sampled || CurrentSceneName(context) != "Scene21040")
            return;
        ++m_Check.framesInScene;
        if (m_Check.framesInScene == 150) {
            m_Check.ballLater = PositionOf(*context, "corner ball");
            m_Check.sampled = true;
        }
        if (m_Check.framesInScene != 120)
            return;
        const CKRenderContext *rc = context->GetPlayerRenderContext();
        if (!rc)
            return;
        const auto &frame = rc->GetBackBuffer();
        m_Check.cube = frame.Pixel(678, 455);
        m_Check.reflection = frame.Pixel(678, 520);
        m_Check.pastTheMirror = frame.Pixel(678, 552);
        m_Check.foggedLantern = frame.Pixel(745, 406);
        m_Check.clearLantern = frame.Pixel(777, 406);
        m_Check.shadowOnTheWall = frame.Pixel(731, 480);
        m_Check.wallInTheLight = frame.Pixel(731, 540);
        m_Check.ballEarlier = PositionOf(*context, "corner ball");
        auto *morph = CKCast<CK3dEntity>(context->GetObjectByName("corner morph"), CKCID_3DENTITY);
        if (CKMesh *mesh = morph ? morph->GetCurrentMesh() : nullptr)
            mesh->GetVertexPosition(2, &m_Check.morphApex);
    }

private:
    CornerCheck &m_Check;
};

TEST(DemoRun, InProcessTheLighthouseCornerShowsEachEffect) {
    CornerCheck check;
    const InProcessRun run = PlayInProcess(
        NewGameToTheLighthouseThenQuit(3000), std::make_unique<CornerEngine>(check),
        [](const fs::path &game) {
            CGameOptions options;
            options.SetDetailLevel(2); // mirrors need a detail above 0, whatever the machine's speed
            EXPECT_TRUE(
                os::WriteFileAtomic(game / "Morvane 2 Demo Saves" / "Config.dat", options.ConfigBytes()));
        });
    EXPECT_EQ(run.status, 0);
    const std::string &log = run.log;
    ASSERT_TRUE(check.sampled) << log;
    EXPECT_TRUE(Reddish(check.cube)) << std::hex << check.cube;
    EXPECT_TRUE(Reddish(check.reflection)) << std::hex << check.reflection;
    EXPECT_FALSE(Reddish(check.pastTheMirror)) << std::hex << check.pastTheMirror;
    // The lanterns are white and pre-lit, 8 units away in the fog of the
    // lighthouse's "FogArray" row (4.5 to 12 units, colour 120, 135, 160).
    EXPECT_EQ(check.clearLantern & 0xFFFFFFu, 0xFFFFFFu) << std::hex << check.clearLantern;
    const float fog = (8.0f - 4.5f) / (12.0f - 4.5f);
    for (auto [shift, colour] : {std::pair{16, 120}, {8, 135}, {0, 160}})
        EXPECT_NEAR(Channel(check.foggedLantern, shift), 255.0f + (colour - 255.0f) * fog, 3.0f)
            << std::hex << check.foggedLantern;
    // Where the cube hides the light, the wall's receiver darkens the wall.
    for (int shift : {16, 8, 0})
        EXPECT_LT(Channel(check.shadowOnTheWall, shift) * 10, Channel(check.wallInTheLight, shift) * 6)
            << std::hex << check.shadowOnTheWall << " " << check.wallInTheLight;
    // The morph's apex: a quarter of the first shape's and three quarters of
    // the second's.
    EXPECT_NEAR(check.morphApex.x, 0.25f * 0.65f + 0.75f * 0.8f, 1e-5f);
    EXPECT_NEAR(check.morphApex.y, 0.25f * -0.05f + 0.75f * -0.22f, 1e-5f);
    // The ball moves along the wall, held at the slider's radius (0.06) in
    // front of it.
    EXPECT_GT(std::abs(check.ballLater.y - check.ballEarlier.y), 0.02f);
    for (const VxVector &ball : {check.ballEarlier, check.ballLater}) {
        EXPECT_NEAR(ball.z, 5.3f - 0.06f, 1e-3f);
        EXPECT_NEAR(ball.x, 1.2f, 1e-3f);
    }
    EXPECT_TRUE(InOrder(log, {"Mirror Effect : Stencil Buffer Support \n",
                              "Mirror Effect : Support For Texture Render \n", "Loaded 'lighthouse.cmo'"}));
}

// The figure's walk in the harbour over the quay, the wooden step, the earth
// ramp and the snow: its feet leave prints on the snow alone, and they fade.
// The prints are watched as their render callback draws them: each quad's
// centre, on the screen, must lie on the top of the snow floor.
struct PrintCheck {
    int onSnow = 0, elsewhere = 0;
    int mostAtOnce = 0;
    bool fading = false;
    std::string firstElsewhere;
};

struct PrintWatch {
    PrintCheck *check = nullptr;
    CK_RENDEROBJECT_CALLBACK original = nullptr;
};
PrintWatch g_PrintWatch;

// The top of a floor object as the screen shows it (its mesh's four corners
// around its edge).
std::vector<VxVector> ScreenOutline(const CKRenderContext &rc, CKContext &context, const char *name) {
    std::vector<VxVector> outline;
    auto *floor =
        CKCast<CK3dEntity>(context.GetObjectByNameAndParentClass(name, CKCID_3DENTITY), CKCID_3DENTITY);
    const CKMesh *mesh = floor ? floor->GetCurrentMesh() : nullptr;
    for (int i = 0; mesh && i < mesh->GetVertexCount(); ++i) {
        VxVector local, world, screen;
        mesh->GetVertexPosition(i, &local);
        floor->Transform(&world, &local);
        if (rc.Transform(&screen, &world))
            outline.push_back(screen);
    }
    return outline;
}

bool InsideOutline(const std::vector<VxVector> &outline, float x, float y) {
    if (outline.size() < 3)
        return false;
    // Inside a convex outline: on the same side of every edge.
    int sign = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const VxVector &a = outline[i], &b = outline[(i + 1) % outline.size()];
        const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const int side = cross > 0.0f ? 1 : cross < 0.0f ? -1 : 0;
        if (side != 0 && sign != 0 && side != sign)
            return false;
        sign = side != 0 ? side : sign;
    }
    return true;
}

bool WatchPrints(CKRenderContext *rc, CKRenderObject *object, void *argument) {
    PrintCheck &check = *g_PrintWatch.check;
    const std::size_t before = rc->GetDrawCalls().size();
    rc->SetRecordDrawCalls(true);
    const bool drawn = g_PrintWatch.original(rc, object, argument);
    rc->SetRecordDrawCalls(false);
    const std::vector<VxVector> snow = ScreenOutline(*rc, *rc->GetCKContext(), "snow floor");
    int quads = 0;
    for (std::size_t c = before; c < rc->GetDrawCalls().size(); ++c) {
        const std::vector<VxScreenVertex> &v = rc->GetDrawCalls()[c].vertices;
        for (std::size_t q = 0; q + 3 < v.size(); q += 4, ++quads) {
            const float x = (v[q].x + v[q + 1].x + v[q + 2].x + v[q + 3].x) * 0.25f;
            const float y = (v[q].y + v[q + 1].y + v[q + 2].y + v[q + 3].y) * 0.25f;
            if (InsideOutline(snow, x, y)) {
                ++check.onSnow;
            } else if (check.elsewhere++ == 0) {
                check.firstElsewhere = std::to_string(x) + ", " + std::to_string(y);
            }
            const std::uint32_t alpha = v[q].color >> 24;
            check.fading = check.fading || (alpha > 0 && alpha < 255);
        }
    }
    if (before == 0)
        rc->ClearDrawCalls();
    check.mostAtOnce = std::max(check.mostAtOnce, quads);
    return drawn;
}

class PrintEngine : public CEnginePlayerEngine {
public:
    explicit PrintEngine(PrintCheck &check) { g_PrintWatch.check = &check; }
    void Render(std::uint32_t flags) override {
        CKContext *context = Context();
        if (CurrentSceneName(context) == "Scene21030")
            WatchPrintObject(*context);
        CEnginePlayerEngine::Render(flags);
    }

private:
    // Mark System V2 sets the callback; the watch goes between it and the
    // engine, with the block's own argument.
    static void WatchPrintObject(CKContext &context) {
        auto *object = CKCast<CK3dEntity>(
            context.GetObjectByNameAndParentClass("RenderFootPrint", CKCID_3DENTITY), CKCID_3DENTITY);
        void *argument = nullptr;
        const CK_RENDEROBJECT_CALLBACK current = object ? object->GetRenderCallBack(&argument) : nullptr;
        if (!current || current == WatchPrints)
            return;
        g_PrintWatch.original = current;
        object->SetRenderCallBack(WatchPrints, argument);
    }
};

TEST(DemoRun, InProcessTheFigureLeavesFadingPrintsOnTheSnowAlone) {
    PrintCheck check;
    const InProcessRun run = PlayInProcess(NewGameThenQuit(28000), std::make_unique<PrintEngine>(check));
    g_PrintWatch = {};
    EXPECT_EQ(run.status, 0);
    const std::string &log = run.log;
    // A print a step once the figure is on the snow, none on the wood or the
    // earth before it.
    EXPECT_GE(check.mostAtOnce, 3) << log;
    EXPECT_GT(check.onSnow, 0);
    EXPECT_EQ(check.elsewhere, 0) << "a print at " << check.firstElsewhere;
    // The oldest are fading by the time the harbour is left.
    EXPECT_TRUE(check.fading);
}

// The heroine in the harbour on her first visit, where the player clicks on
// the wooden step, raised a little above the quay: her place is read on each
// frame the harbour shows until it is left. The keeper's
// talk begins while she walks, so that her walk ends in its cutscene.
struct StepWalkCheck {
    bool seen = false, left = false;
    VxVector start, last;
};

class StepWalkEngine : public CEnginePlayerEngine {
public:
    explicit StepWalkEngine(StepWalkCheck &check) : m_Check(check) {}
    void Render(std::uint32_t flags) override {
        CEnginePlayerEngine::Render(flags);
        CKContext *context = Context();
        const std::string scene = CurrentSceneName(context);
        if (m_Check.left || scene.empty())
            return;
        if (scene != "Scene21030") {
            m_Check.left = m_Check.seen;
            return;
        }
        // In her first outfit, with her glasses.
        auto *heroine =
            CKCast<CKCharacter>(context->GetObjectByNameAndClass("Nirel2", CKCID_CHARACTER), CKCID_CHARACTER);
        if (!heroine)
            return;
        heroine->GetPosition(&m_Check.last);
        if (!m_Check.seen)
            m_Check.start = m_Check.last;
        m_Check.seen = true;
    }

private:
    StepWalkCheck &m_Check;
};

TEST(DemoRun, InProcessAClickOnTheStepTakesTheHeroineOntoIt) {
    StepWalkCheck check;
    // The middle of the step's top as the harbour's camera shows it, where
    // a node of the step's row lies nearer the cursor than any of the quay
    // behind it.
    const std::string click =
        "7000 move 330 474\n7100 press left\n7150 release left\n7250 press left\n7300 release left\n";
    const InProcessRun run =
        PlayInProcess(NewGameThenQuit(30000, click), std::make_unique<StepWalkEngine>(check));
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(check.seen) << run.log;
    EXPECT_TRUE(check.left);
    // She arrived on the quay; her walk ends on the step's top, 0.2 above
    // the quay and inside its outline, where the click found it.
    EXPECT_NEAR(check.start.y, -3.6f, 0.05f);
    EXPECT_NEAR(check.last.y, -3.4f, 0.05f) << "at " << check.last.x << ", " << check.last.z;
    EXPECT_GE(check.last.x, -2.0f);
    EXPECT_LE(check.last.x, -1.0f);
    EXPECT_GE(check.last.z, 28.6f);
    EXPECT_LE(check.last.z, 30.6f);
}

// The heroine and the companion in the lighthouse, where nobody clicks before its back button: the
// scene's script has her climb the stairs onto the landing and take a call
// there, climb the lamp ladder and walk the landing's path and back; the
// companion keeps near her on the pier. Their places are read on the last
// frame the lighthouse shows.
struct CastCheck {
    bool seen = false;
    VxVector heroine, companion;
};

class CastEngine : public CEnginePlayerEngine {
public:
    explicit CastEngine(CastCheck &check) : m_Check(check) {}
    void Render(std::uint32_t flags) override {
        CEnginePlayerEngine::Render(flags);
        CKContext *context = Context();
        if (CurrentSceneName(context) != "Scene21040")
            return;
        auto *heroine =
            CKCast<CKCharacter>(context->GetObjectByNameAndClass("Nirel", CKCID_CHARACTER), CKCID_CHARACTER);
        auto *companion =
            CKCast<CKCharacter>(context->GetObjectByNameAndClass("Orrun", CKCID_CHARACTER), CKCID_CHARACTER);
        if (!heroine || !companion)
            return;
        heroine->GetPosition(&m_Check.heroine);
        companion->GetPosition(&m_Check.companion);
        m_Check.seen = true;
    }

private:
    CastCheck &m_Check;
};

TEST(DemoRun, InProcessTheHeroineEndsOnTheLandingWithTheCompanionNearHer) {
    CastCheck check;
    // About half a minute in the lighthouse, then back to the harbour.
    const InProcessRun run =
        PlayInProcess(NewGameToTheLighthouseThenQuit(30000), std::make_unique<CastEngine>(check));
    EXPECT_EQ(run.status, 0);
    const std::string &log = run.log;
    ASSERT_TRUE(check.seen) << log;
    // On the landing (its top 0.5 above the pier), past its three steps.
    EXPECT_NEAR(check.heroine.y, -2.0f, 0.05f);
    EXPECT_NEAR(check.heroine.x, 1.6f, 0.3f);
    EXPECT_GE(check.heroine.z, 30.25f);
    EXPECT_LE(check.heroine.z, 33.0f);
    // The companion on the pier, within the distance it runs to close.
    EXPECT_NEAR(check.companion.y, -2.5f, 0.05f);
    const float apart = std::hypot(check.companion.x - check.heroine.x, check.companion.z - check.heroine.z);
    EXPECT_LT(apart, 6.0f) << "the companion at " << check.companion.x << ", " << check.companion.z;
    EXPECT_TRUE(InOrder(log, {"Loaded 'lighthouse.cmo'", "  Cellphone: Receiving call, CellIn=2\n",
                              "  Warping from 21040 to 21030"}));
}

// The keeper's first talk, where the lantern is asked about and he answers
// aloud: while he speaks, the harbour's inset takes the shape his mouth is
// moving toward, frame by frame; before and after, it lies flat. Read on
// each frame the harbour shows until it is left.
struct MouthCheck {
    int frames = 0, flatFrames = 0, strayFrames = 0;
    std::set<std::string> shapesShown;
    // The keeper's own mouth opened past the inset's shape, which the blend
    // toward that shape can never do.
    int pastTheInset = 0;
    bool keeperMouthOpened = false, flatAtTheEnd = false, left = false;
};

const CKMesh *CurrentMeshOf(CKContext &context, const char *name) {
    auto *entity =
        CKCast<CK3dEntity>(context.GetObjectByNameAndParentClass(name, CKCID_3DENTITY), CKCID_3DENTITY);
    return entity ? entity->GetCurrentMesh() : nullptr;
}

bool SameVertices(const CKMesh &a, const CKMesh &b) {
    if (a.GetVertexCount() != b.GetVertexCount())
        return false;
    for (int i = 0; i < a.GetVertexCount(); ++i) {
        VxVector p, q;
        a.GetVertexPosition(i, &p);
        b.GetVertexPosition(i, &q);
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    return true;
}

// How far a mouth opens: the height of its box.
float Opening(const CKMesh &mesh) {
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        VxVector p;
        mesh.GetVertexPosition(i, &p);
        low = i == 0 ? p.y : std::min(low, p.y);
        high = i == 0 ? p.y : std::max(high, p.y);
    }
    return high - low;
}

class MouthEngine : public CEnginePlayerEngine {
public:
    explicit MouthEngine(MouthCheck &check) : m_Check(check) {}
    void Render(std::uint32_t flags) override {
        CEnginePlayerEngine::Render(flags);
        CKContext *context = Context();
        const std::string scene = CurrentSceneName(context);
        if (m_Check.left || scene.empty())
            return;
        if (scene != "Scene21030") {
            m_Check.left = m_Check.frames > 0;
            return;
        }
        const CKMesh *inset = CurrentMeshOf(*context, "keeper mouth inset");
        const CKMesh *keeper = CurrentMeshOf(*context, "Figure_M_Base");
        const auto *silence =
            CKCast<CKMesh>(context->GetObjectByNameAndClass("Figure_M_Silence_Mesh", CKCID_MESH), CKCID_MESH);
        if (!inset || !keeper || !silence)
            return;
        ++m_Check.frames;
        m_Check.flatAtTheEnd = Opening(*inset) == 0.0f;
        if (m_Check.flatAtTheEnd) {
            ++m_Check.flatFrames;
            return;
        }
        const std::string shape = ShapeShown(*context, *inset);
        if (shape.empty()) {
            ++m_Check.strayFrames;
            return;
        }
        m_Check.shapesShown.insert(shape);
        m_Check.keeperMouthOpened = m_Check.keeperMouthOpened || Opening(*keeper) > Opening(*silence);
        if (Opening(*keeper) > Opening(*inset) + 1e-6f)
            ++m_Check.pastTheInset;
    }

private:
    static std::string ShapeShown(CKContext &context, const CKMesh &inset) {
        for (const char *shape : {"Silence", "Ox", "Roar", "New", "Church"}) {
            const std::string name = std::string("Figure_M_") + shape + "_Mesh";
            const auto *mesh = CKCast<CKMesh>(context.GetObjectByNameAndClass(name, CKCID_MESH), CKCID_MESH);
            if (mesh && SameVertices(inset, *mesh))
                return shape;
        }
        return {};
    }

    MouthCheck &m_Check;
};

TEST(DemoRun, InProcessTheHarbourInsetMovesWithTheKeepersMouth) {
    MouthCheck check;
    // The lantern on the notepad of the keeper's talk, as the playthrough
    // asks about it.
    const std::string lantern = "11100 move 100 122\n11200 press left\n11250 release left\n";
    const InProcessRun run =
        PlayInProcess(NewGameThenQuit(30000, lantern), std::make_unique<MouthEngine>(check));
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(check.left) << run.log;
    // Flat before he speaks and again once his line is over.
    EXPECT_GT(check.flatFrames, 0);
    EXPECT_TRUE(check.flatAtTheEnd);
    // While he speaks, each frame one of his mouth's shapes, never a blend
    // of its own; and more than the closed one.
    EXPECT_EQ(check.strayFrames, 0);
    std::set<std::string> open = check.shapesShown;
    open.erase("Silence");
    EXPECT_FALSE(open.empty()) << check.frames << " frames, " << check.flatFrames << " flat";
    EXPECT_TRUE(check.keeperMouthOpened);
    EXPECT_EQ(check.pastTheInset, 0);
    EXPECT_TRUE(InOrder(run.log, {"Loaded 'harbour.cmo'", "  Warping from 21030 to -3"}));
}

} // namespace
