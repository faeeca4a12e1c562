// "SetFootPrintUVs": the texture rectangle of a registered
// character's footprints.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "shared/DebugLog.h"

namespace {

// Reads a rectangle parameter, drops the fractions of its four values and gives them to the
// target's CPerso for its footprints. Work is done only when the input pin is active, and the
// block never stays active for another call.
constexpr CKGUID kSetFootPrintUVsGuid{0x7c2c4cbb, 0x0187707f};

} // namespace

int SetFootPrintUVsBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetFootPrintUVsProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetFootPrintUVsDecl() {
    return MorvaneBlockDeclaration("SetFootPrintUVs", "Sets the UVs for FootPrint on a character",
                                   kSetFootPrintUVsGuid, "Morvane/Characters", CKCID_CHARACTER,
                                   CreateSetFootPrintUVsProto);
}

CKERROR CreateSetFootPrintUVsProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetFootPrintUVs");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // No default text is given for the rectangle; the behaviour starts from four zeros before
    // reading it.
    proto->DeclareInParameter("UVs", CKPGUID_RECT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetFootPrintUVsBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetFootPrintUVsBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // The character is checked, and a missing one reported, on every call.
    CKBeObject *target = behavior->GetTarget();
    if (!target) {
        Assert("SetFootPrintUVs: No character!");
        return kNoCharacter;
    }
    CPerso *perso = g_PersoManager.FindPersoNamed(target->GetName());
    if (!perso) {
        Assert("SetFootPrintUVs : Couldn't find CPerso named '%s'.. Does the perso have a PersoManager?",
               target->GetName());
        return kNoCharacter;
    }
    if (behavior->IsInputActive(0)) {
        // The rectangle is taken as four whole numbers.
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Fills all four floats in one read, since a rectangle parameter is stored as four floats
        // in a row.
        behavior->GetInputParameterValue(0, rect);
        float uv[4];
        // The cast cuts toward zero and does not round: 63.9 becomes 63 and -0.5 becomes 0. A
        // rectangle given in fractions of the texture, such as 0.25 to 0.75, would therefore
        // collapse to zeros.
        for (int i = 0; i < 4; ++i)
            uv[i] = static_cast<float>(static_cast<int>(rect[i]));
        perso->SetFootPrintUVs(uv[0], uv[1], uv[2], uv[3]);
        // The pin is cleared and Out fired only after the new values are in place, so blocks that
        // follow find them set.
        behavior->ActivateInput(0, false);
        behavior->ActivateOutput(0);
    }
    return kBlockDone;
}
