// The characters' own work per frame against what the engine spends on them:
// g_PersoManager.Process of 6 walking characters (frame sounds, face, gaze and
// shadows included) against ProcessAnimation of the same characters (goal:
// within 2x); BlendMeshes of 600 vertices against a plain loop doing the same
// sums (goal: within 1.5x).

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/Globals.h"
#include "support/PathFindingScene.h"
#include "support/Ratio.h"
#include "tools/figure/Figure.h"

#include "engine/CKAll.h"
#include "engine/CKDataArray.h"
#include "engine/CKMesh.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWalkers = 6;
constexpr float kFrameMs = 16.0f;
constexpr const char *kShadows[] = {"_Ombre_grande",   "_Ombre_mini_1",   "_Ombre_mini_2",  "_Ombre_petite_1",
                                    "_Ombre_petite_2", "_Ombre_petite_3", "_Ombre_petite_4"};

CKMesh *Mesh(CKContext &ctx, const std::string &name, int vertices, float value) {
    auto *mesh = static_cast<CKMesh *>(ctx.CreateObject(CKCID_MESH, name));
    mesh->SetVertexCount(vertices);
    for (int i = 0; i < vertices; ++i)
        mesh->SetVertexPosition(i, VxVector(value + float(i), value, -value));
    return mesh;
}

// Six copies of the demo's figure with their faces, shadows and footstep
// tables, walking along the grid to the far side of a room and back.
struct Walkers {
    CKContext ctx;
    testing_support::TextGridScene scene{std::vector<std::string>(28, std::string(38, '.'))};
    std::vector<CKCharacter *> characters;
    std::vector<CPerso *> persos;

    Walkers() {
        g_NemoContext = &ctx;
        ctx.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        g_FloorManager.SetPathFindingMap(std::make_unique<CPathFindingMap>(scene));
        for (int w = 0; w < kWalkers; ++w)
            Add(w);
    }
    ~Walkers() {
        g_PersoManager.OnCKReset();
        g_FloorManager.SetPathFindingMap(nullptr);
        g_NemoContext = nullptr;
    }

    // A copy of the demo's figure named FigureN, with its animations, seven
    // blob shadows and a footstep table.
    void Add(int w) {
        const std::string name = "Figure" + std::to_string(w);
        std::string text = figure::CharacterComposition().dump();
        for (std::size_t at = text.find("\"Figure"); at != std::string::npos;
             at = text.find("\"Figure", at + 1))
            text.insert(at + 7, std::to_string(w));
        ctx.LoadFromText(text);
        auto *character =
            CKCast<CKCharacter>(ctx.GetObjectByNameAndClass(name, CKCID_CHARACTER), CKCID_CHARACTER);
        for (const figure::Animation &a : figure::Animations()) {
            const std::string file = a.file.dump();
            character->LoadAnimationOnCharacter(file.data(), file.size());
        }
        for (const char *suffix : kShadows)
            ctx.CreateObject(CKCID_3DOBJECT, name + suffix);
        auto *sounds =
            static_cast<CKDataArray *>(ctx.CreateObject(CKCID_DATAARRAY, name + "SoundFrameArray"));
        sounds->InsertColumn(-1, CKARRAYTYPE_STRING, "Animation");
        sounds->InsertColumn(-1, CKARRAYTYPE_INT, "Frame");
        sounds->InsertColumn(-1, CKARRAYTYPE_STRING, "Sound");
        for (int frame : {4, 12}) {
            const int row = sounds->AddRow();
            sounds->SetElementStringValue(row, 0, "Walk");
            sounds->SetElementValue(row, 1, frame);
            sounds->SetElementStringValue(row, 2, "b_PasBois[3]");
        }
        const VxVector start(0.5f + float(w) * 1.2f, 0.0f, 5.0f);
        character->SetPosition(&start);
        auto *perso = new CPerso;
        perso->AttachCharacter(character);
        perso->LoadAnimationName("Walk", 5, true);
        perso->LoadAnimationName("Walk", 6, true);
        perso->SetIdleAnimation(perso->RegisterAnimation("Idle", 15.0f, false, 3.0f, true));
        perso->SetFloorSoundType(2);
        perso->SetHeadControl(true);
        perso->StartRandomLook(500, 2.6f, false);
        g_PersoManager.AddPerso(perso);
        characters.push_back(character);
        persos.push_back(perso);
    }

    // Keeps every character walking between the two ends of the room.
    void KeepWalking() {
        for (CPerso *perso : persos)
            if (!perso->IsWalkActive()) {
                const VxVector at = perso->GetPosition();
                perso->WalkToPosition(VxVector(at.x, 0.0f, at.z > 2.7f ? 0.5f : 5.0f));
            }
    }
};

void BM_PersoManagerProcess(benchmark::State &state) {
    Walkers walkers;
    g_SceneNumber = 21030;
    // Everyone under way, so that the engine has animations to play.
    for (int frame = 0; frame < 60; ++frame) {
        walkers.KeepWalking();
        g_PersoManager.Process();
    }
    const double reference = bench_support::SecondsPerCall([&] {
        for (CKCharacter *c : walkers.characters)
            c->ProcessAnimation(kFrameMs);
    });
    bench_support::LoopTimer timer;
    for (auto _ : state) {
        walkers.KeepWalking();
        g_PersoManager.Process();
    }
    timer.Report(state, "x_ProcessAnimation", reference);
    state.counters["animation_us"] = reference * 1e6;
    g_SceneNumber = -1;
}
BENCHMARK(BM_PersoManagerProcess);

void BM_BlendMeshes(benchmark::State &state) {
    CKContext ctx;
    g_NemoContext = &ctx;
    constexpr int kVertices = 600;
    CKMesh *a = Mesh(ctx, "A", kVertices, 0.0f), *b = Mesh(ctx, "B", kVertices, 1.0f);
    CKMesh *target = Mesh(ctx, "Target", kVertices, 0.0f);
    auto *character = static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER, "Mouth"));
    auto *part = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Mouth_M_Base"));
    character->AddBodyPart(part);
    part->SetCurrentMesh(target);
    CPerso perso;
    perso.AttachCharacter(character);
    // The same sums over the same meshes, written plainly.
    const double reference = bench_support::SecondsPerCall([&] {
        for (int i = 0; i < kVertices; ++i) {
            VxVector va, vb;
            a->GetVertexPosition(i, &va);
            b->GetVertexPosition(i, &vb);
            target->SetVertexPosition(i, va * 0.6f + vb * 0.4f);
        }
        target->ModifierVertexMove(true, true);
        benchmark::ClobberMemory();
    });
    bench_support::LoopTimer timer;
    for (auto _ : state) {
        perso.BlendMeshes(part, 0.4f, a, b);
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_PlainLoop", reference);
    g_NemoContext = nullptr;
}
BENCHMARK(BM_BlendMeshes);

} // namespace
