// Script processing (1,000 behaviours a frame) and data-array lookups by key.

#include "engine/CKAll.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Measures two things through the engine's own API: running a script of 1,000 blocks for one
// frame, and finding a table row by its string. For scripts, RegisterBlocks makes two tiny block
// types known by GUID, BuildScript creates and wires instances of one type, and the timed loop
// then calls only Process. For tables, BuildTable fills an array and the two lookup benchmarks ask
// it for the same keys, one with a key column set and one without. Registration has to come before
// BuildScript, which names its blocks by GUID.
constexpr CKGUID kTickGuid(0x7e57be00, 0x1);
constexpr CKGUID kRelayGuid(0x7e57be00, 0x2);

// Runs every frame: bumps its local counter.
int TickBehavior(const CKBehaviorContext &bc) {
    // The count lives in local parameter 0, not in a C++ variable, so each block instance keeps
    // its own and the read and write back are part of the measured cost.
    int n = 0;
    bc.Behavior->GetLocalParameterValue(0, &n);
    ++n;
    bc.Behavior->SetLocalParameterValue(0, &n);
    return CKBR_ACTIVATENEXTFRAME;
}

// Passes its activation on: "In" to "Out".
int RelayBehavior(const CKBehaviorContext &bc) {
    // The input is consumed before the output is raised. CKBR_OK then lets the block rest until a
    // link activates it again, whereas a tick block asks for the next frame itself.
    bc.Behavior->ActivateInput(0, false);
    bc.Behavior->ActivateOutput(0);
    return CKBR_OK;
}

CKERROR CreateTickProto(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *p = CreateCKBehaviorPrototype("Tick");
    p->DeclareInput("In");
    p->DeclareLocalParameter("Count", CKPGUID_INT, "0");
    p->SetFunction(TickBehavior);
    *pproto = p;
    return CK_OK;
}

CKERROR CreateRelayProto(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *p = CreateCKBehaviorPrototype("Relay");
    p->DeclareInput("In");
    p->DeclareOutput("Out");
    p->SetFunction(RelayBehavior);
    *pproto = p;
    return CK_OK;
}

void RegisterBlocks() {
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, and two benchmarks share these blocks; the flag keeps the GUIDs from being
    // registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    XObjectDeclarationArray array;
    for (auto [name, guid, fn] : {std::tuple{"Tick", kTickGuid, &CreateTickProto},
                                  std::tuple{"Relay", kRelayGuid, &CreateRelayProto}}) {
        CKObjectDeclaration *d = CreateCKObjectDeclaration(name);
        d->SetGuid(guid);
        d->SetCreationFunction(fn);
        CKStoreDeclaration(&array, d);
    }
    CKGetPluginManager()->RegisterDeclarations(array);
}

// A script of n blocks: with relays, a chain that fires once a frame from the
// script's start link looping back; with ticks, n blocks that all run each frame.
CKBehavior *BuildScript(CKContext &ctx, int n, CKGUID block) {
    // With relays, n must be at least 1, since the closing links use first and previous, which
    // stay null for an empty script. With n = 1 both are the same block, linked to itself.
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *owner = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Owner"));
    level->AddObject(owner);
    auto *script = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Script"));
    script->AddInput("Start");
    owner->AddScript(script);
    CKBehavior *previous = nullptr;
    CKBehavior *first = nullptr;
    for (int i = 0; i < n; ++i) {
        auto *b = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
        b->InitFromGuid(block);
        script->AddSubBehavior(b);
        if (!first)
            first = b;
        // Relay i is fed by relay i - 1, so a single activation walks the chain in order; the
        // first relay has no predecessor and gets its links after the loop.
        if (block == kRelayGuid && previous)
            script->AddLink(previous, 0, b, 0);
        previous = b;
        if (block == kTickGuid)
            script->AddLink(script, 0, b, 0);
    }
    if (block == kRelayGuid) {
        script->AddLink(script, 0, first, 0);
        // The delay of 1 ends each frame's walk after n blocks. With no delay the last relay would
        // set off the first again within the same frame, and the loop would not end.
        script->AddLink(previous, 0, first, 0, 1); // next frame, again
    }
    level->AddObject(owner);
    level->LaunchScene(nullptr);
    ctx.Play();
    return script;
}

void BM_ScriptTicks1000(benchmark::State &state) {
    RegisterBlocks();
    CKContext ctx;
    BuildScript(ctx, 1000, kTickGuid);
    ctx.GetTimeManager()->SetLastDeltaTime(16.0f);
    for (auto _ : state)
        ctx.Process();
    // One Process runs 1,000 blocks, so the items rate reads as blocks per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptTicks1000);

void BM_ScriptRelayChain1000(benchmark::State &state) {
    RegisterBlocks();
    CKContext ctx;
    BuildScript(ctx, 1000, kRelayGuid);
    ctx.GetTimeManager()->SetLastDeltaTime(16.0f);
    // The first frame, in which the start link sets the chain off, runs untimed; the timed frames
    // are driven by the delayed link from the last relay.
    ctx.Process();
    for (auto _ : state)
        ctx.Process();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptRelayChain1000);

// Row i holds "string_id_i" and i, so row 7 is "string_id_7" and 7. The array is created in ctx
// and must not be used after it is gone.
CKDataArray *BuildTable(CKContext &ctx, int rows) {
    auto *a = static_cast<CKDataArray *>(ctx.CreateObject(CKCID_DATAARRAY, "TextArray"));
    a->InsertColumn(-1, CKARRAYTYPE_STRING, "id");
    a->InsertColumn(-1, CKARRAYTYPE_INT, "value");
    for (int i = 0; i < rows; ++i) {
        int r = a->AddRow();
        a->SetElementStringValue(r, 0, "string_id_" + std::to_string(i));
        a->SetElementValue(r, 1, i);
    }
    return a;
}

void BM_DataArrayKeyLookup2000(benchmark::State &state) {
    CKContext ctx;
    CKDataArray *a = BuildTable(ctx, 2000);
    a->SetKeyColumn(0);
    std::vector<std::string> keys;
    // Every seventh row gives 286 keys, from 0 to 1995, spread over the whole table. They are
    // built before the loop so that no string building is timed.
    for (int i = 0; i < 2000; i += 7)
        keys.push_back("string_id_" + std::to_string(i));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a->FindRowIndex(0, std::string_view(keys[k])));
        k = (k + 1) % keys.size();
    }
}
BENCHMARK(BM_DataArrayKeyLookup2000);

// Repeats the key lookup benchmark without SetKeyColumn, its one difference, so the gap between
// the two results is what the key column gains.
void BM_DataArrayScanLookup2000(benchmark::State &state) {
    CKContext ctx;
    CKDataArray *a = BuildTable(ctx, 2000);
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; i += 7)
        keys.push_back("string_id_" + std::to_string(i));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a->FindRowIndex(0, std::string_view(keys[k])));
        k = (k + 1) % keys.size();
    }
}
BENCHMARK(BM_DataArrayScanLookup2000);

} // namespace
