// "SnapPosition": an object given this block is put where the heroine's
// character of the current outfit stands, as the block is attached.

#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKDataArray.h"

#include "os/Text.h"

namespace {

// Defines a block with no pins and no behavior function: its work is done in a callback when it is
// attached to an object. The callback reads the heroine's outfit number from a game-state table,
// turns it into a character name, finds that character and copies its position to the target. The
// copy is made once, so the object does not follow her afterwards.
constexpr CKGUID kSnapPositionGuid{0x04ab4129, 0x76965043};
constexpr int kAttached = 2;

// The outfit as the game-state table holds it; 0 without the table or row.
int OutfitInTable(CKContext *context) {
    auto *states = CKCast<CKDataArray>(
        context ? context->GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY) : nullptr,
        CKCID_DATAARRAY);
    // The table needs a name in column 0 and a value in column 1; a narrower one is treated as
    // missing.
    if (!states || states->GetColumnCount() < 2)
        return 0;
    for (int row = 0; row < states->GetRowCount(); ++row) {
        const char *name = states->GetElementStringValue(row, 0);
        int value = 0;
        // The first row with this name decides, upper or lower case alike. A value that cannot be
        // read counts as outfit 0.
        if (name && os::EqualsNoCase(name, "g_nirelvetement"))
            return states->GetElementValue(row, 1, &value) ? value : 0;
    }
    return 0;
}

} // namespace

CKERROR SnapPositionCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateSnapPositionProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorSnapPositionDecl() {
    return MorvaneBlockDeclaration("SnapPosition", "Set the position of the target object instantly",
                                   kSnapPositionGuid, "Morvane/Utils", CKCID_3DENTITY,
                                   CreateSnapPositionProto);
}

CKERROR CreateSnapPositionProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("SnapPosition");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // The callback is registered for all behavior messages, so it has to pick out the one it wants
    // by itself.
    proto->SetBehaviorCallbackFct(SnapPositionCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR SnapPositionCallBack(const CKBehaviorContext &behaviorContext) {
    auto *target = CKCast<CK3dEntity>(behaviorContext.Behavior->GetTarget(), CKCID_3DENTITY);
    if (!target)
        return kNoCharacter;
    // The outfit number is the index into this list, so its order must match the numbers in the
    // table.
    static constexpr const char *kOutfits[] = {"Nirel", "Nirel2", "NirelMoine"};
    const int outfit = OutfitInTable(behaviorContext.Context);
    const char *name = nullptr;
    // An outfit of 1 gives "Nirel2". With 3 the name stays null, the number is reported, and the
    // target is not moved. A missing table gives 0 and so "Nirel". The bounds must follow the
    // length of the list.
    if (outfit >= 0 && outfit <= 2)
        name = kOutfits[outfit];
    else
        Assert("SnapPosition: 'G_NirelVetement' is invalid (%i)", outfit);
    // Messages other than the attach one end here; without this test the object would be moved
    // again on each of them.
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH)
        return CK_OK;
    CKContext *context = behaviorContext.Context;
    auto *character = CKCast<CK3dEntity>(
        name && context ? context->GetObjectByNameAndClass(name, CKCID_CHARACTER) : nullptr, CKCID_3DENTITY);
    // If the character is not found the target stays where it is, yet the callback still returns
    // kAttached. Only the position is copied, so the target keeps its own orientation.
    if (character) {
        VxVector position;
        character->GetPosition(&position);
        target->SetPosition(&position);
    }
    return kAttached;
}
