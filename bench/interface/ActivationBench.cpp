// A scene's frame with its script: 50 WaitActivation blocks waiting on their
// items and the inventory's frame step, then the 800 x 600 frame drawn over a
// full-screen background, against the same frame whose 50 blocks only ask to
// run again (goal: within 1.5x, counter x_IdleBlocks). The counter
// x_IdleScript compares the script and the inventory step alone, without the
// drawing: there a waiting block's parameter reads and item lookup stand
// against a call that does nothing.

#include "plugin/characters/InteractManager.h"
#include "plugin/framework/core/Globals.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/Ratio.h"

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kBlocks = 50;
constexpr float kFrameMs = 16.0f;

int RunAgain(const CKBehaviorContext &) {
    return CKBR_ACTIVATENEXTFRAME;
}

// One script holding the blocks, each started once and running every frame
// after; the scene's background behind them.
struct ScriptFrame {
    explicit ScriptFrame(bool activation) {
        g_NemoContext = &context;
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        auto *background = CKCast<CKSprite>(context.CreateObject(CKCID_SPRITE, "background"), CKCID_SPRITE);
        background->Create(800, 600);
        auto *pixels = reinterpret_cast<std::uint32_t *>(background->LockSurfacePtr());
        for (int i = 0; i < 800 * 600; ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        background->ReleaseSurfacePtr();
        background->SetBackground(true);
        background->SetRect(VxRect(0, 0, 800, 600));
        g_InteractManager.BootInit();
        script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Scene Script"));
        script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
        script->SetOwner(static_cast<CKBeObject *>(context.CreateObject(CKCID_GROUP, "Scene")));
        declaration.reset(FillBehaviorWaitActivationDecl());
        CKBehaviorPrototype *proto = declaration->GetProto();
        for (int i = 0; i < kBlocks; ++i) {
            const std::string name = "Object" + std::to_string(i);
            auto *block = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, name));
            block->InitFromPrototype(proto);
            if (!activation)
                block->SetFunction(RunAgain);
            script->AddSubBehavior(block);
            block->SetTarget(static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, name)));
            block->ActivateInput(0);
        }
        script->Activate(true);
        Frame();
    }
    ~ScriptFrame() {
        g_InteractManager.OnCKReset();
        g_NemoContext = nullptr;
    }

    void Script() {
        script->Execute(kFrameMs);
        g_InventoryManager.Process();
    }
    void Frame() {
        Script();
        render->Render(CK_RENDER_DEFAULTSETTINGS);
    }

    testing_support::DebugCapture capture;
    testing_support::PluginGlobalsGuard globals;
    CKContext context;
    CKRenderContext *render = nullptr;
    std::unique_ptr<CKObjectDeclaration> declaration;
    CKBehavior *script = nullptr;
};

void BM_WaitingActivationBlocks(benchmark::State &state) {
    double idleFrame = 0.0, idleScript = 0.0;
    {
        ScriptFrame reference(false);
        idleFrame = bench_support::SecondsPerCall([&] { reference.Frame(); });
        idleScript = bench_support::SecondsPerCall([&] { reference.Script(); });
    }
    ScriptFrame frame(true);
    if (g_InteractManager.GetItems().size() != kBlocks)
        state.SkipWithError("the blocks did not register their items");
    const double waitingScript = bench_support::SecondsPerCall([&] { frame.Script(); });
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        frame.Frame();
    timer.Report(state, "x_IdleBlocks", idleFrame);
    if (idleScript > 0)
        state.counters["x_IdleScript"] = waitingScript / idleScript;
}
BENCHMARK(BM_WaitingActivationBlocks)->Unit(benchmark::kMicrosecond);

} // namespace
