// A scene's script frame: 50 WaitActivation blocks waiting on their items
// and the inventory's frame step, against the same frame whose 50 blocks only
// ask to run again (goal: within 1.5x, counter x_IdleBlocks). Nothing is
// drawn: a drawn frame would hide the blocks' cost behind the drawing's, and
// a scene's script also runs on frames that draw little.

#include "plugin/characters/InteractManager.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/blocks/Blocks.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "support/Ratio.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kBlocks = 50;
constexpr float kFrameMs = 16.0f;

int RunAgain(const CKBehaviorContext &) {
    return CKBR_ACTIVATENEXTFRAME;
}

// One script holding the blocks, each started once and running every frame
// after.
struct ScriptFrame {
    explicit ScriptFrame(bool activation) {
        g_NemoContext = &context;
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
        // The first run registers the items.
        Frame();
    }
    ~ScriptFrame() {
        g_InteractManager.OnCKReset();
        g_NemoContext = nullptr;
    }

    void Frame() {
        script->Execute(kFrameMs);
        g_InventoryManager.Process();
    }

    testing_support::DebugCapture capture;
    testing_support::PluginGlobalsGuard globals;
    CKContext context;
    std::unique_ptr<CKObjectDeclaration> declaration;
    CKBehavior *script = nullptr;
};

void BM_WaitingActivationBlocks(benchmark::State &state) {
    double idleFrame = 0.0;
    {
        ScriptFrame reference(false);
        // Frames in batches: a frame is short enough that the processor
        // clock read after each call would count in the reference.
        constexpr int kBatch = 64;
        idleFrame = bench_support::SecondsPerCall([&] {
                        for (int i = 0; i < kBatch; ++i)
                            reference.Frame();
                    }) /
                    kBatch;
    }
    ScriptFrame frame(true);
    if (g_InteractManager.GetItems().size() != kBlocks)
        state.SkipWithError("the blocks did not register their items");
    const bench_support::LoopTimer timer;
    for (auto _ : state)
        frame.Frame();
    timer.Report(state, "x_IdleBlocks", idleFrame);
    state.counters["idle_frame_us"] = idleFrame * 1e6;
}
BENCHMARK(BM_WaitingActivationBlocks)->Unit(benchmark::kMicrosecond);

} // namespace
