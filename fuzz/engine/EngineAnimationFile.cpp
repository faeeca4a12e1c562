// Animation files from outside, loaded onto a character from memory:
// whatever the bytes, the load either refuses the file and adds nothing, or
// adds animations that play without a fault.

#include "engine/CKAll.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CKContext ctx;
    auto *character = static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER, "Figure"));
    auto *pere = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Pere"));
    auto *head = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Bip01 Head"));
    character->AddBodyPart(pere);
    character->AddBodyPart(head);
    head->SetParent(pere, false);
    const int before = ctx.GetObjectCount();
    std::vector<CKObject *> created;
    if (character->LoadAnimationOnCharacter(data, size, &created) != CK_OK) {
        if (ctx.GetObjectCount() != before || !created.empty() || character->GetAnimationCount() != 0)
            __builtin_trap();
        return 0;
    }
    for (int i = 0; i < character->GetAnimationCount(); ++i) {
        CKAnimation *a = character->GetAnimation(i);
        if (i == 0)
            character->SetActiveAnimation(a);
        else
            character->SetNextActiveAnimation(a, CK_TRANSITION_WARP, 2.0f);
        character->ProcessAnimation(40.0f);
    }
    character->ProcessAnimation(1000.0f);
    VxVector p;
    character->GetPosition(&p);
    (void)std::isfinite(p.x);
    return 0;
}
