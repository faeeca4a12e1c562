// Test blocks for the engine's plug-in and script tests.

#include "engine/CKAll.h"

#include <cstdio>

namespace {

// Lives for as long as the library is loaded, because CKGetPluginInfo returns its address and the
// caller may read it after the call.
CKPluginInfo g_Info;

// "Counter": adds "Step" to its local count each time "In" fires, writes the
// total to "Total" and fires "Out".
int CounterBehavior(const CKBehaviorContext &bc) {
    CKBehavior *beh = bc.Behavior;
    // A call without the trigger returns before anything is read or written, so count and total
    // keep their values.
    if (!beh->IsInputActive(0))
        return CKBR_OK;
    // Switches the trigger off once it is taken, so one activation adds one step.
    beh->ActivateInput(0, false);
    int step = 0, count = 0;
    beh->GetInputParameterValue(0, &step);
    beh->GetLocalParameterValue(0, &count);
    count += step;
    // The variable is a copy, so the new total must go back to the local parameter to survive
    // until the next call. With "Step" at 5 the stored count goes 0, 5, 10.
    beh->SetLocalParameterValue(0, &count);
    beh->SetOutputParameterValue(0, &count);
    beh->ActivateOutput(0);
    return CKBR_OK;
}

CKERROR CounterCallBack(const CKBehaviorContext &bc) {
    bc.Context->OutputToConsoleEx("Counter %s message %u", bc.Behavior->GetName(),
                                  unsigned(bc.CallbackMessage));
    return CK_OK;
}

CKERROR CreateCounterProto(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Counter");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Step", CKPGUID_INT, "1");
    proto->DeclareOutParameter("Total", CKPGUID_INT, "0");
    // The behavior functions address parameters by position within their kind, in order of
    // declaration. This is local 0 in CounterBehavior, and moving declarations means changing
    // those indices.
    proto->DeclareLocalParameter("Count", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CounterBehavior);
    proto->SetBehaviorCallbackFct(CounterCallBack,
                                  CKCB_BEHAVIORLOAD | CKCB_BEHAVIORRESET | CKCB_BEHAVIORPAUSE);
    *pproto = proto;
    return CK_OK;
}

// "Waiter": once "In" fires, waits "Frames" frames (a setting), then fires "Done".
int WaiterBehavior(const CKBehaviorContext &bc) {
    CKBehavior *beh = bc.Behavior;
    int left = 0;
    beh->GetLocalParameterValue(0, &left);
    if (beh->IsInputActive(0)) {
        beh->ActivateInput(0, false);
        // A setting shares the numbering of the locals, so "Frames" is local 1, after "Left". A
        // new trigger during a wait starts the count again from here.
        beh->GetLocalParameterValue(1, &left);
    }
    // With "Frames" at 2 the triggering call stores 1, the next frame stores 0, and the one after
    // fires "Done". A setting of zero or less fires it in the triggering call.
    if (left <= 0) {
        beh->ActivateOutput(0);
        return CKBR_OK;
    }
    --left;
    beh->SetLocalParameterValue(0, &left);
    // Asks to be called again next frame without a new trigger; the remaining count waits in local
    // 0.
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR CreateWaiterProto(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Waiter");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Done");
    proto->DeclareLocalParameter("Left", CKPGUID_INT, "0");
    proto->DeclareSetting("Frames", CKPGUID_INT, "2");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(WaiterBehavior);
    *pproto = proto;
    return CK_OK;
}

// "Summer": when "In" fires, writes the sum of all its integer input
// parameters ("Term 1" and those added to it) to "Sum" and fires "Out".
int SummerBehavior(const CKBehaviorContext &bc) {
    CKBehavior *beh = bc.Behavior;
    // Unlike Counter, this does not test the input first: each call sums and fires.
    beh->ActivateInput(0, false);
    int sum = 0;
    for (int i = 0; i < beh->GetInputParameterCount(); ++i) {
        // Starts at zero for each parameter, and a read that fails adds nothing instead of
        // repeating the previous term.
        int term = 0;
        if (beh->GetInputParameterValue(i, &term) == CK_OK)
            sum += term;
    }
    beh->SetOutputParameterValue(0, &sum);
    beh->ActivateOutput(0);
    return CKBR_OK;
}

CKERROR CreateSummerProto(CKBehaviorPrototype **pproto) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("Summer");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Term 1", CKPGUID_INT, "0");
    proto->DeclareOutParameter("Sum", CKPGUID_INT, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Allows further inputs beside "Term 1", which is why SummerBehavior asks for the count
    // instead of assuming one.
    proto->SetBehaviorFlags(CKBEHAVIOR_VARIABLEPARAMETERINPUTS);
    proto->SetFunction(SummerBehavior);
    *pproto = proto;
    return CK_OK;
}

// Holds what the three blocks have in common. The creation function is handed on here, not called.
CKObjectDeclaration *Declare(const char *name, CKGUID guid, CKDLL_CREATEPROTOFUNCTION create) {
    CKObjectDeclaration *od = CreateCKObjectDeclaration(name);
    od->SetDescription(name);
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(guid);
    od->SetAuthorGuid(CKGUID(0x56495254, 0x4f4f4c53));
    od->SetAuthorName("Test");
    od->SetVersion(0x10000);
    od->SetCreationFunction(create);
    od->SetCompatibleClassId(CKCID_BEOBJECT);
    od->SetCategory("Test");
    return od;
}

} // namespace

// C linkage keeps the plain function name, and default visibility exports it even in a build that
// hides symbols, so a loader can find it by name.
extern "C" __attribute__((visibility("default"))) int CKGetPluginInfoCount() {
    return 1;
}

extern "C" __attribute__((visibility("default"))) CKPluginInfo *CKGetPluginInfo(int) {
    g_Info.m_GUID = CKGUID(0x7e57b10c, 0x1);
    g_Info.m_Description = "Test blocks";
    g_Info.m_Author = "Test";
    g_Info.m_Summary = "Test blocks";
    g_Info.m_Version = 0x10000;
    g_Info.m_Type = CKPLUGIN_BEHAVIOR_DLL;
    return &g_Info;
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XObjectDeclarationArray *reg) {
    CKStoreDeclaration(reg, Declare("Counter", CKGUID(0x7e570001, 0x1), CreateCounterProto));
    CKStoreDeclaration(reg, Declare("Waiter", CKGUID(0x7e570002, 0x2), CreateWaiterProto));
    CKStoreDeclaration(reg, Declare("Summer", CKGUID(0x7e570003, 0x3), CreateSummerProto));
}
