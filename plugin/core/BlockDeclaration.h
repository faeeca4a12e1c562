#pragma once
// The declaration every block fills the same way: type, author and
// version are the plug-in's; name, text, GUID, category and class are the block's.

#include "plugin/core/BlockAuthor.h"

#include "engine/CKBehaviorPrototype.h"

inline CKObjectDeclaration *MorvaneBlockDeclaration(CKSTRING name, CKSTRING description, CKGUID guid,
                                                    CKSTRING category, CK_CLASSID compatible,
                                                    CKDLL_CREATEPROTOFUNCTION creator) {
    CKObjectDeclaration *od = CreateCKObjectDeclaration(name);
    od->SetDescription(description);
    od->SetType(CKDLL_BEHAVIORPROTOTYPE);
    od->SetGuid(guid);
    od->SetAuthorGuid(kMorvaneAuthorGuid);
    od->SetAuthorName("Quarnell");
    od->SetVersion(0x10000);
    od->SetCreationFunction(creator);
    od->SetCompatibleClassId(compatible);
    od->SetCategory(category);
    return od;
}

// Reading a block's parameters: the value, or the neutral one when the
// instance lacks the parameter.
#include "engine/CKBehavior.h"

#include <string>

inline int InputInt(const CKBehavior *behavior, int index) {
    int value = 0;
    behavior->GetInputParameterValue(index, &value);
    return value;
}

// At most 255 characters, whatever the parameter holds.
inline std::string InputText(const CKBehavior *behavior, int index) {
    char text[260] = {};
    behavior->GetInputParameterValue(index, text);
    text[255] = 0;
    return text;
}

inline void OutputInt(CKBehavior *behavior, int index, int value) {
    behavior->SetOutputParameterValue(index, &value, sizeof value);
}
