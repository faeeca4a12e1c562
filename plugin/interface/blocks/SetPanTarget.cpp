// "SetPanTarget": the entity the pan camera follows; a character is followed
// by its body part "Pere" when it has one.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/media/PanManager.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKCharacter.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr CKGUID kSetPanTargetGuid{0x10657676, 0x082775e5};

// Ranges of different lengths are unequal, so the whole name has to match: "PERE" equals "Pere",
// "Pere01" does not. The characters are taken as unsigned because tolower is undefined for
// negative values, which accented letters can give in a signed char.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// An entity that is not a character is returned as it is. For a character, the first body part
// with the right name wins, and the character itself is the answer when none matches, so a
// non-null target never gives null.
CK3dEntity *FollowedPart(CK3dEntity *target) {
    auto *character = CKCast<CKCharacter>(target, CKCID_CHARACTER);
    if (!character)
        return target;
    for (int i = 0; i < character->GetBodyPartCount(); ++i) {
        CKBodyPart *part = character->GetBodyPart(i);
        // The name is tested for null first, since a string_view cannot be built from a null
        // pointer.
        if (part && part->GetName() && EqualNoCase(part->GetName(), "Pere"))
            return part;
    }
    return target;
}

} // namespace

int SetPanTargetBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateSetPanTargetProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSetPanTargetDecl() {
    return MorvaneBlockDeclaration("SetPanTarget", "Sets the target the pan camera will follow",
                                   kSetPanTargetGuid, "Morvane/Cutscenes", CKCID_3DENTITY,
                                   CreateSetPanTargetProto);
}

CKERROR CreateSetPanTargetProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SetPanTarget");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Targetable lets the script name an entity other than its own owner as the one to follow.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(SetPanTargetBehavior);
    *prototype = proto;
    return CK_OK;
}

int SetPanTargetBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    behavior->ActivateInput(0, false);
    // Out fires before the target is looked at, so the script goes on even when there is no 3D
    // entity to follow.
    behavior->ActivateOutput(0);
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    // Without a valid entity the pan manager is not called, and the camera keeps the target it
    // had.
    if (target)
        g_PanManager.SetTarget(FollowedPart(target));
    return CKBR_OK;
}
