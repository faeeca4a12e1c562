// "ShapeTester": collects the facial-shape meshes of a cleaned character into
// a mouth group and an eye group.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CKAll.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

#include <string>

namespace {

// Sorts a character's meshes by name marker. Registration hands the engine a prototype whose
// function runs when "In" is triggered. That function picks one character, walks its body parts
// and passes each eye or mouth part to a helper that adds the part's non-base meshes to the
// matching group. The two counts it gets back only decide whether a warning is shown. Parameter
// indexes tie the prototype to the function, so the order of declaration and the indexes used at
// run time must change together.
constexpr CKGUID kShapeTesterGuid{0x38b93a14, 0x04ec07c2};

// An explicit target wins. Without one, a character is accepted only when it is the sole one
// listed, because picking among several would be arbitrary: with zero or two characters the result
// is null and the caller reports it.
CKCharacter *TheCharacter(CKBehavior *behavior, CKContext *context) {
    if (auto *target = dynamic_cast<CKCharacter *>(behavior->GetTarget()))
        return target;
    const std::vector<CKObject *> characters = context->GetObjectListByType(CKCID_CHARACTER, true);
    return characters.size() == 1 ? static_cast<CKCharacter *>(characters.front()) : nullptr;
}

// The part's meshes but its base one go into the group; how many went.
int GroupShapes(CKBodyPart *part, const char *base, CKGroup *group) {
    // Counts the meshes that qualify, whether or not a group was supplied. An unconnected group
    // parameter therefore does not trigger the "no mesh" warning in the caller.
    int added = 0;
    for (int i = 0; i < part->GetMeshCount(); ++i) {
        CKMesh *mesh = part->GetMesh(i);
        // The base mesh is recognised by the same marker that identified the part. For "_E_Base",
        // a mesh whose name contains that text is left out and the others count as shapes.
        if (!mesh || mesh->Name().find(base) != std::string::npos)
            continue;
        if (group)
            group->AddObject(mesh);
        ++added;
    }
    return added;
}

} // namespace

CKERROR CreateShapeTesterProto(CKBehaviorPrototype **prototype);
int ShapeTesterBehavior(const CKBehaviorContext &behaviorContext);

// The GUID is what saved compositions use to find the block again, so it has to stay the same even
// if the name or the category changes.
CKObjectDeclaration *FillBehaviorShapeTesterDecl() {
    return MorvaneBlockDeclaration("ShapeTester", "Test all mouth and eye shapes", kShapeTesterGuid,
                                   "!ArtistTool_Morvane", CKCID_CHARACTER, CreateShapeTesterProto);
}

CKERROR CreateShapeTesterProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ShapeTester");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    // Input 0 is the mouth and input 1 the eye, and the outputs below follow the same order.
    // ShapeTesterBehavior addresses them by these numbers.
    proto->DeclareInParameter("Mouth Group", CKPGUID_GROUP);
    proto->DeclareInParameter("Eye Group", CKPGUID_GROUP);
    proto->DeclareOutParameter("Mouth Bodypart", CKPGUID_BODYPART);
    proto->DeclareOutParameter("Eye Bodypart", CKPGUID_BODYPART);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ShapeTesterBehavior);
    *prototype = proto;
    return CK_OK;
}

int ShapeTesterBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    if (!behavior->IsInputActive(0))
        return CKBR_OK;
    // Inputs stay active until they are cleared, so this comes before the early returns below.
    behavior->ActivateInput(0, false);
    if (AuthoringToolsDisabled())
        return CKBR_OK;
    CKCharacter *character = TheCharacter(behavior, behaviorContext.Context);
    if (!character) {
        Assert("No character in scene OR too many characters. Specify with target");
        return CKBR_PARAMETERERROR;
    }
    // A parameter that is empty or holds something other than a group becomes null here, which
    // GroupShapes accepts.
    auto *mouthGroup = dynamic_cast<CKGroup *>(behavior->GetInputParameterObject(0));
    auto *eyeGroup = dynamic_cast<CKGroup *>(behavior->GetInputParameterObject(1));
    int eyes = 0;
    int mouths = 0;
    for (int i = 0; i < character->GetBodyPartCount(); ++i) {
        CKBodyPart *part = character->GetBodyPart(i);
        if (!part)
            continue;
        // The eye marker is tested first, so a part whose name carries both markers counts as an
        // eye part. If several parts match the same marker, the output keeps the last one while
        // the shapes of all of them are grouped and counted.
        if (part->Name().find("_E_Base") != std::string::npos) {
            behavior->SetOutputParameterObject(1, part);
            eyes += GroupShapes(part, "_E_Base", eyeGroup);
        } else if (part->Name().find("_M_Base") != std::string::npos) {
            behavior->SetOutputParameterObject(0, part);
            mouths += GroupShapes(part, "_M_Base", mouthGroup);
        }
    }
    // A zero count is only a warning: "Out" still fires below, unlike in the early returns above.
    if (eyes == 0)
        Assert("ShapeTester: Warning: no Eye mesh were found! Is something misnamed?");
    if (mouths == 0)
        Assert("ShapeTester: Warning: no Mouth mesh were found! Is something misnamed?");
    behavior->ActivateOutput(0);
    return CKBR_OK;
}
