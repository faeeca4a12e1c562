// Script processing runs every frame for the whole game: once set up, a frame
// must not allocate. Global operator new is counted while a frame runs.

#include "engine/CKAll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts heap allocations while a script graph runs and expects none after warm-up. Either the
// sanitizer's hook or the replaced global operators raise a shared counter, and they do so just
// while the flag is set, which keeps set-up and assertions out of the count. The test registers
// two small behaviors, wires fifty of each into one script, runs two frames to settle and then
// counts over twenty more.
std::atomic<bool> g_Counting{false};
std::atomic<int> g_Allocations{0};
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns the allocator: count through its hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, std::size_t),
                                                         void (*)(const volatile void *));
namespace {
// Called from inside the allocator, so it must not allocate; an atomic increment is all it does.
void OnMalloc(const volatile void *, std::size_t) {
    if (g_Counting)
        ++g_Allocations;
}
void OnFree(const volatile void *) {}
// Initialising this constant is what installs the hooks, during static initialisation.
const int g_Hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace
#else
// The replacements pair malloc with free themselves; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
    if (g_Counting)
        ++g_Allocations;
    // malloc(0) may return null without having failed, but operator new must return a usable
    // pointer, hence the minimum of one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    // Forwards to the single-object form, which does the counting, so an array is counted once.
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    if (g_Counting)
        ++g_Allocations;
    // This form reports failure by returning null instead of throwing.
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &t) noexcept {
    return operator new(size, t);
}
// The delete forms must be replaced together with the new forms, since memory from malloc has to
// go back through free.
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

// Keeps its run count in local parameter 0 and asks to be run again next frame, so one activation
// keeps it going and the count shows how many times it ran.
int Tick(const CKBehaviorContext &bc) {
    int n = 0;
    bc.Behavior->GetLocalParameterValue(0, &n);
    ++n;
    bc.Behavior->SetLocalParameterValue(0, &n);
    return CKBR_ACTIVATENEXTFRAME;
}

// Clears its input, passes the signal to its output and finishes, where Tick asks for another run.
int Relay(const CKBehaviorContext &bc) {
    bc.Behavior->ActivateInput(0, false);
    bc.Behavior->ActivateOutput(0);
    return CKBR_OK;
}

CKERROR CreateTick(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *p = CreateCKBehaviorPrototype("AllocTick");
    p->DeclareInput("In");
    // Tick reads this parameter by index 0, so it must stay the first local one declared.
    p->DeclareLocalParameter("Count", CKPGUID_INT, "0");
    p->SetFunction(Tick);
    *pproto = p;
    return CK_OK;
}

CKERROR CreateRelay(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *p = CreateCKBehaviorPrototype("AllocRelay");
    p->DeclareInput("In");
    p->DeclareOutput("Out");
    p->SetFunction(Relay);
    *pproto = p;
    return CK_OK;
}

} // namespace

TEST(Scripts, AFrameAllocatesNothing) {
    const CKGUID tick(0x7e57a110, 1), relay(0x7e57a110, 2);
    // The declarations are held by the plugin manager and not by ctx, so a repeat of the test in
    // one process finds them already registered.
    if (!CKGetPluginManager()->GetDeclarationByGuid(tick)) {
        XObjectDeclarationArray array;
        CKObjectDeclaration *a = CreateCKObjectDeclaration("AllocTick");
        a->SetGuid(tick);
        a->SetCreationFunction(CreateTick);
        CKStoreDeclaration(&array, a);
        CKObjectDeclaration *b = CreateCKObjectDeclaration("AllocRelay");
        b->SetGuid(relay);
        b->SetCreationFunction(CreateRelay);
        CKStoreDeclaration(&array, b);
        CKGetPluginManager()->RegisterDeclarations(array);
    }
    CKContext ctx;
    auto *level = static_cast<CKLevel *>(ctx.CreateObject(CKCID_LEVEL, "Level"));
    ctx.SetCurrentLevel(level);
    auto *owner = static_cast<CKBeObject *>(ctx.CreateObject(CKCID_GROUP, "Owner"));
    auto *script = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR, "Script"));
    script->AddInput("Start");
    owner->AddScript(script);
    level->AddObject(owner);
    CKBehavior *first = nullptr;
    CKBehavior *previous = nullptr;
    for (int i = 0; i < 50; ++i) {
        auto *t = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
        ASSERT_EQ(t->InitFromGuid(tick), CK_OK);
        script->AddSubBehavior(t);
        script->AddLink(script, 0, t, 0);
        auto *r = static_cast<CKBehavior *>(ctx.CreateObject(CKCID_BEHAVIOR));
        ASSERT_EQ(r->InitFromGuid(relay), CK_OK);
        // Priorities cycle through 0, 1 and 2, so they do not simply follow the order of creation.
        r->SetPriority(i % 3);
        script->AddSubBehavior(r);
        if (previous)
            script->AddLink(previous, 0, r, 0, i % 2);
        else
            first = r;
        previous = r;
    }
    script->AddLink(script, 0, first, 0);
    // Joins the last relay back to the first, making a ring, so a signal need not end at the
    // fiftieth relay.
    script->AddLink(previous, 0, first, 0, 1);
    level->LaunchScene(nullptr);
    ctx.Play();
    ctx.GetTimeManager()->SetLastDeltaTime(16.0f);
    ctx.Process(); // first frame: orders are built
    ctx.Process();
    g_Allocations = 0;
    g_Counting = true;
    for (int i = 0; i < 20; ++i)
        ctx.Process();
    // Lowered before the checks, because gtest may allocate for itself.
    g_Counting = false;
    EXPECT_EQ(g_Allocations.load(), 0);
    // The counter itself works: creating an object allocates.
    g_Counting = true;
    ctx.CreateObject(CKCID_GROUP, "Counted");
    g_Counting = false;
    EXPECT_GT(g_Allocations.load(), 0);
    int n = 0;
    // Sub-behavior 0 is the first Tick added. Its count of 2 warm-up frames plus 20 counted ones
    // shows that the script really ran, without which zero allocations would prove nothing.
    script->GetSubBehavior(0)->GetLocalParameterValue(0, &n);
    EXPECT_EQ(n, 22); // every frame, once
}
