// "SetSpriteColor": the colour a sprite's picture is multiplied by.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKParameter.h"
#include "engine/VxColor.h"

namespace {

// Sets the modulate colour of the target sprite once per activation of "In", then fires "Out". The
// declaration leads the engine to the prototype creator, which names the behaviour function; that
// function finds the sprite, reads the colour and applies it.
constexpr CKGUID kSetSpriteColorGuid{0x4c11692e, 0x37d13ac2};
constexpr int kEngineError = 0xA008;

} // namespace

int SetSpriteColorBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetSpriteColorProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetSpriteColorDecl() {
    return MorvaneBlockDeclaration("SetSpriteColor", "Set the modulate color of a 2D Sprite",
                                   kSetSpriteColorGuid, "Morvane/Utils", CKCID_SPRITE,
                                   CreateSetSpriteColorProto);
}

CKERROR CreateSetSpriteColorProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetSpriteColor");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Color (RGBA)", CKPGUID_COLOR);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetSpriteColorBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetSpriteColorBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Cleared before the target is checked, so the error return below does not leave the input
    // active.
    behavior->ActivateInput(0, false);
    auto *sprite = CKCast<CKSprite>(behavior->GetTarget(), CKCID_SPRITE);
    if (!sprite) {
        // The script's name is looked up for the message alone; a block without an owner script is
        // reported with an empty name.
        const CKBehavior *script = behavior->GetOwnerScript();
        Assert("SetSpriteColor: No target specified in script '%s'", script ? script->GetName() : "");
        return kEngineError;
    }
    VxColor color;
    // An unreadable colour becomes black with zero alpha, so the sprite never gets an unset value.
    if (behavior->GetInputParameterValue(0, &color) != CK_OK)
        color = VxColor(0.0f, 0.0f, 0.0f, 0.0f);
    sprite->SetModulateColor(color, true);
    // Fired after the colour is applied, so blocks linked to it find the sprite already changed.
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
