// The heroine's own frame against plain characters': one frame of
// g_PersoManager.Process with the heroine steered by the keyboard among 16
// interact items (her gaze weighs them every frame) against the same call
// with two plain characters walking the grid, timed in the same run (goal:
// within 2x).

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/InteractManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/media/FieldOfView.h"
#include "plugin/tables/ArrayManager.h"
#include "support/PathFindingScene.h"
#include "support/Ratio.h"
#include "tools/figure/Figure.h"

#include "engine/CKAll.h"
#include "engine/CKDataArray.h"
#include "engine/CKInputManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrameMs = 16.0f;
constexpr int kItems = 16;
constexpr int kKeyUp = 200;

// Keyboard control, the player free to act.
class KeyboardControl final : public CPlayerControl {
public:
    bool IsMouseControl() const override { return false; }
    bool CanPlayerAct() const override { return true; }
};

// A room of the grid, a camera looking into it, and characters of the demo's
// build loaded into it.
struct Room {
    CKContext ctx;
    testing_support::TextGridScene scene{std::vector<std::string>(28, std::string(38, '.'))};
    KeyboardControl control;

    Room() {
        g_NemoContext = &ctx;
        g_InputManager = ctx.GetInputManager();
        ctx.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        g_FloorManager.SetPathFindingMap(std::make_unique<CPathFindingMap>(scene));
        g_SceneNumber = 21040;
        // The scene's row: not a close-up.
        auto *scenes = static_cast<CKDataArray *>(ctx.CreateObject(CKCID_DATAARRAY, "SceneArray"));
        for (const char *column : {"Scene", "Visited", "CloseUp", "State", "Area"})
            scenes->InsertColumn(-1, CKARRAYTYPE_INT, column);
        scenes->SetElementValue(scenes->AddRow(), 0, 21040);
        g_ArrayManager.FindArrays();
        CKRenderManager *renders = ctx.GetRenderManager();
        CKRenderContext *render = renders->CreateRenderContext(800, 600);
        renders->SetPlayerRenderContext(render);
        auto *camera = static_cast<CKCamera *>(ctx.CreateObject(CKCID_CAMERA, "Camera21040"));
        const VxVector eye(3.8f, 4.0f, -3.0f), dir = Normalize(VxVector(0.0f, -0.6f, 1.0f)), up(0, 1, 0);
        camera->SetPosition(&eye);
        camera->SetOrientation(&dir, &up);
        render->AttachViewpointToCamera(camera);
    }
    ~Room() {
        g_PersoManager.OnCKReset();
        g_Nirelia.OnCKReset();
        g_InteractManager.OnCKReset();
        g_FloorManager.SetPathFindingMap(nullptr);
        SetPlayerControl(nullptr);
        g_SceneNumber = -1;
        g_ArrayManager.ResetArrayPointers();
        g_InputManager = nullptr;
        g_NemoContext = nullptr;
    }

    CKCharacter *Load(const std::string &name, const std::vector<figure::Animation> &animations,
                      const VxVector &at) {
        ctx.LoadFromText(figure::CharacterComposition(1, name).dump());
        auto *character =
            CKCast<CKCharacter>(ctx.GetObjectByNameAndClass(name, CKCID_CHARACTER), CKCID_CHARACTER);
        for (const figure::Animation &a : animations) {
            const std::string file = a.file.dump();
            character->LoadAnimationOnCharacter(file.data(), file.size());
        }
        character->SetPosition(&at);
        return character;
    }
};

// The heroine walking by the keyboard, turning a little as she goes, with
// sixteen items around the room.
struct HeroineRoom : Room {
    HeroineRoom() {
        SetPlayerControl(&control);
        g_InteractManager.BootInit();
        g_Nirelia.AttachCharacter(nullptr);
        g_Nirelia.InitAnimationTable();
        CKCharacter *heroine = Load("Nirel", figure::HeroineAnimations(), VxVector(3.8f, 0.0f, 2.8f));
        g_Nirelia.AttachCharacter(heroine);
        g_Nirelia.InitWalkTuning();
        g_Nirelia.UpdateCameraAxes();
        g_PersoManager.AddPerso(&g_Nirelia);
        for (int i = 0; i < kItems; ++i) {
            auto *item =
                static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DOBJECT, "Item" + std::to_string(i)));
            const VxVector at(0.4f + 0.45f * static_cast<float>(i), 0.5f, i % 2 ? 0.6f : 5.0f);
            item->SetPosition(&at);
            g_InteractManager.AddItem(item, 2.0f, 1.2f, kFovPlusX, kFovPlusY, item->GetName(), item, nullptr,
                                      0, false, 0.5f, false);
        }
        g_InputManager->SetKeyDown(kKeyUp, true);
    }

    // The distance she walked in the frame.
    float Frame(int frame) {
        // A gentle weave: left, then right.
        g_Nirelia.SetWalkDirection((frame / 60) % 2 ? 20.0f : -20.0f);
        const VxVector before = g_Nirelia.GetPosition();
        g_PersoManager.Process();
        // She stays in the room: back to the middle when she reaches a wall.
        const VxVector at = g_Nirelia.GetPosition();
        if (at.x < 0.5f || at.x > 7.0f || at.z < 0.5f || at.z > 5.0f)
            g_Nirelia.SetPosition(VxVector(3.8f, 0.0f, 2.8f));
        return Magnitude(at - before);
    }
};

// Two plain characters of the same build walking the grid to and fro.
struct PlainRoom : Room {
    std::vector<CPerso *> persos;

    PlainRoom() {
        for (int w = 0; w < 2; ++w) {
            const std::string name = "Walker" + std::to_string(w);
            CKCharacter *character =
                Load(name, figure::Animations(), VxVector(1.0f + 2.0f * float(w), 0.0f, 5.0f));
            auto *perso = new CPerso;
            perso->AttachCharacter(character);
            perso->LoadAnimationName("Walk", 5, true);
            perso->LoadAnimationName("Walk", 6, true);
            perso->SetIdleAnimation(perso->RegisterAnimation("Idle", 15.0f, false, 3.0f, true));
            perso->SetHeadControl(true);
            g_PersoManager.AddPerso(perso);
            persos.push_back(perso);
        }
    }

    void Frame() {
        for (CPerso *perso : persos)
            if (!perso->IsWalkActive()) {
                const VxVector at = perso->GetPosition();
                perso->WalkToPosition(VxVector(at.x, 0.0f, at.z > 2.7f ? 0.5f : 5.0f));
            }
        g_PersoManager.Process();
    }
};

void BM_HeroineSteeringFrame(benchmark::State &state) {
    double reference = 0.0;
    {
        PlainRoom plain;
        for (int frame = 0; frame < 60; ++frame)
            plain.Frame();
        reference = bench_support::SecondsPerCall([&] { plain.Frame(); });
    }
    HeroineRoom room;
    int frame = 0;
    for (; frame < 60; ++frame)
        room.Frame(frame);
    double walked = 0.0;
    bench_support::LoopTimer timer;
    for (auto _ : state)
        walked += room.Frame(++frame);
    timer.Report(state, "x_TwoPlainWalkers", reference);
    // Shows that she does walk all along.
    state.counters["walked_per_frame"] = walked / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeroineSteeringFrame);

} // namespace
