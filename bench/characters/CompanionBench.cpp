// The companion following the heroine, per frame: the registry's Process of
// the heroine walking to and fro with the companion following her over the
// grid (its idle draws, its runs after her), against Process of two plain
// characters walking the same room (goal: within 2x).

#include "plugin/characters/FloorManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Orrun.h"
#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/core/Globals.h"
#include "support/PathFindingScene.h"
#include "support/Ratio.h"
#include "tools/figure/Figure.h"

#include "engine/CKAll.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrameMs = 16.0f;

// The demo's figure under another name, its animations renamed as given
// (one figure animation may serve several names).
CKCharacter *LoadFigure(CKContext &ctx, const std::string &name,
                        const std::vector<std::pair<std::string, std::string>> &renames) {
    std::string text = figure::CharacterComposition().dump();
    for (std::size_t at = text.find("\"Figure"); at != std::string::npos; at = text.find("\"Figure", at + 1))
        text.replace(at + 1, 6, name);
    ctx.LoadFromText(text);
    auto *character =
        CKCast<CKCharacter>(ctx.GetObjectByNameAndClass(name, CKCID_CHARACTER), CKCID_CHARACTER);
    for (const figure::Animation &a : figure::Animations())
        for (const auto &[from, to] : renames) {
            if (a.name != from)
                continue;
            nlohmann::json file = a.file;
            file["objects"][0]["name"] = to;
            const std::string data = file.dump();
            character->LoadAnimationOnCharacter(data.data(), data.size());
        }
    return character;
}

CPerso *PlainWalker(CKCharacter *character, const VxVector &start, CPerso *perso) {
    character->SetPosition(&start);
    perso->AttachCharacter(character);
    perso->LoadAnimationName("Walk", 5, true);
    perso->LoadAnimationName("Walk", 6, true);
    perso->LoadAnimationName("Stop", 14, false);
    perso->LoadAnimationName("Stop", 15, false);
    perso->SetIdleAnimation(perso->RegisterAnimation("Idle", 15.0f, false, 3.0f, true));
    return perso;
}

// Keeps the character walking between the two ends of the room, straight
// ahead or back (plain characters have no turns of their own here).
void KeepWalking(CPerso &perso) {
    if (perso.IsWalkActive())
        return;
    const VxVector at = perso.GetPosition();
    perso.WalkToPosition(VxVector(at.x, 0.0f, at.z > 2.7f ? 0.5f : 5.0f));
}

// Every slot of the companion gets a figure animation: walks and runs the
// walk, starts and stops the stop, half turns the half turn, the rest idles.
std::vector<std::pair<std::string, std::string>> CompanionAnimations() {
    std::vector<std::pair<std::string, std::string>> renames;
    for (const char *walk : {"O_Marche", "O_Cours", "O_Snif", "O_Marche_Sent"})
        renames.emplace_back("Walk", walk);
    for (const char *stop : {"O_Marche1", "O_Marche2D", "O_Marche2G", "O_Cours1", "O_Cours2D", "O_Cours2G",
                             "O_Snif1", "O_Stop_Snif", "O_Marche_Sent1", "O_Stop_Marche_Sent"})
        renames.emplace_back("Stop", stop);
    for (const char *turn : {"O_180G", "O_180D"})
        renames.emplace_back("HalfTurn", turn);
    for (const char *idle :
         {"O_Att_debout",    "O_Att_Couche",   "O_Att_Assit", "O_Baille",       "O_Etire",
          "O_Gratte2",       "O_Jape2",        "O_Queue1",    "O_Assit",        "O_Couche",
          "O_Gratte1",       "O_Jape3",        "O_Queue2",    "O_Assit_Debout", "O_Assit_Coucher",
          "O_Couche_Debout", "O_Couche_Assit", "O_Sent",      "O_Sent2",        "O_Sent3",
          "O_Museau",        "O_Oreilles"})
        renames.emplace_back("Idle", idle);
    return renames;
}

struct Room {
    CKContext ctx;
    testing_support::TextGridScene scene{std::vector<std::string>(28, std::string(38, '.'))};

    Room() {
        g_NemoContext = &ctx;
        ctx.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        auto grid = std::make_unique<CPathFindingMap>(scene);
        grid->ComputeGridScreenCoordinates();
        g_FloorManager.SetPathFindingMap(std::move(grid));
    }
    ~Room() {
        g_PersoManager.OnCKReset();
        g_Nirelia.SetCharacterObject(nullptr);
        g_FloorManager.SetPathFindingMap(nullptr);
        g_NemoContext = nullptr;
    }
};

void BM_CompanionFollowsTheHeroine(benchmark::State &state) {
    Room room;
    g_SceneNumber = 21040;
    const std::vector<std::pair<std::string, std::string>> plain = {
        {"Idle", "Idle"}, {"Walk", "Walk"}, {"Stop", "Stop"}};
    // The reference: two plain characters, stepped as the registry steps them.
    CPerso first, second;
    std::vector<CPerso *> walkers = {
        PlainWalker(LoadFigure(room.ctx, "WalkerA", plain), VxVector(1.5f, 0.0f, 5.0f), &first),
        PlainWalker(LoadFigure(room.ctx, "WalkerB", plain), VxVector(6.0f, 0.0f, 5.0f), &second)};
    auto stepWalkers = [&] {
        for (CPerso *perso : walkers) {
            KeepWalking(*perso);
            perso->AdvanceAnimation();
            perso->Process();
        }
    };
    for (int frame = 0; frame < 60; ++frame)
        stepWalkers();
    const double reference = bench_support::SecondsPerCall(stepWalkers);

    // The heroine walks as a plain character here; the companion follows
    // whatever character she is bound to.
    auto heroine = std::make_unique<CPerso>();
    CPerso *nirel =
        PlainWalker(LoadFigure(room.ctx, "Nirel", plain), VxVector(1.5f, 0.0f, 5.0f), heroine.get());
    g_PersoManager.AddPerso(heroine.release());
    g_Nirelia.SetCharacterObject(nirel->GetCharacter());
    CKCharacter *dog = LoadFigure(room.ctx, "Orrun", CompanionAnimations());
    const VxVector kennel(5.0f, 0.0f, 1.0f);
    dog->SetPosition(&kennel);
    auto companion = std::make_unique<COrrun>();
    companion->AttachCharacter(dog);
    g_PersoManager.AddPerso(companion.release());
    // Close enough to the room's size that it keeps running after her.
    g_OrrunTuning.farDistance = 2.5f;
    for (int frame = 0; frame < 60; ++frame) {
        KeepWalking(*nirel);
        g_PersoManager.Process();
    }
    bench_support::LoopTimer timer;
    for (auto _ : state) {
        KeepWalking(*nirel);
        g_PersoManager.Process();
    }
    timer.Report(state, "x_TwoWalkers", reference);
    g_OrrunTuning = SOrrunTuning{};
    g_SceneNumber = -1;
}
BENCHMARK(BM_CompanionFollowsTheHeroine);

} // namespace
