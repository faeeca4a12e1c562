// "MaskMapper": paints a mask object with the background picture behind it,
// cut out by the mask's own alpha, so that it hides characters exactly where
// the picture shows something in front of them.

#include "plugin/core/Globals.h"
#include "plugin/framework/MaskPixels.h"
#include "plugin/framework/blocks/BlockDeclaration.h"
#include "plugin/framework/blocks/Blocks.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"

#include <string>

namespace {

constexpr CKGUID kMaskMapperGuid{0x3502430d, 0x1c872005};
constexpr int kEngineError = 0xa008;
constexpr int kHighDetail = 2;
constexpr int kFormatArgb1555 = 6;
constexpr int kFormatArgb8888 = 1;
constexpr int kForegroundAlphaReference = 240;

// Positions of the inputs, which must follow the order of DeclareInput in CreateMaskMapperProto.
enum Input { kIn, kRefetch };
// Positions of the input parameters, in the order in which CreateMaskMapperProto declares them.
enum Parameter { kCropX, kCropY, kTextureParameter, kRenderOrder };

// The kind decides who controls visibility: a scripted mask obeys its script, a shadow mask the
// detail level, and a plain mask is left as it is. Only the first two fetch their picture by
// themselves; a plain one does so only through the refetch input.
enum class MaskKind { Scripted, Shadow, Plain };

// Goes by the first letters of the texture's name, ignoring case: "Rail" or "arch" is scripted,
// "Shade" is a shadow, "stone" is plain. A lone "s" and an empty name are plain too.
MaskKind KindOf(const std::string &name) {
    const char first = name.empty() ? '\0' : name.front();
    if (first == 'r' || first == 'R' || first == 'a' || first == 'A')
        return MaskKind::Scripted;
    if (name.size() >= 2 && (first == 's' || first == 'S') && (name[1] == 'h' || name[1] == 'H'))
        return MaskKind::Shadow;
    return MaskKind::Plain;
}

// Local parameter 0 is "HasProcessedImage", the only local the prototype declares. It lives with
// the behaviour, so it carries over from one frame to the next.
bool HasProcessedImage(const CKBehavior *behavior) {
    CKBOOL processed = 0;
    behavior->GetLocalParameterValue(0, &processed);
    return processed != 0;
}

void SetProcessedImage(CKBehavior *behavior, bool processed) {
    const CKBOOL value = processed ? 1 : 0;
    behavior->SetLocalParameterValue(0, &value, sizeof value);
}

int Refuse(const CKBehaviorContext &behaviorContext, const char *text) {
    behaviorContext.Context->OutputToConsole(text, true);
    return kEngineError;
}

// Sets the flag along with the fetch, so later frames skip it and a later refetch request takes
// the other path.
void FetchOnce(CKBehavior *behavior, int cropX, int cropY, CKTexture *texture) {
    FetchBackgroundImage(cropX, cropY, texture);
    SetProcessedImage(behavior, true);
}

// Editor only: the texture formats a mask is saved with.
void PrepareForAuthoring(CKMaterial *material, CKTexture *texture) {
    const std::string name = texture->Name();
    const bool foreground = !name.empty() && (name.front() == 'E' || name.front() == 'e');
    if (foreground)
        material->SetAlphaRef(kForegroundAlphaReference);
    const bool sixteenBits = g_GameOptions.GetBitDepth() == 16 && !name.empty() && name.front() == 'E';
    texture->SetDesiredVideoFormat(sixteenBits ? kFormatArgb1555 : kFormatArgb8888);
    texture->SetTransparent(false);
    material->SetTexture(texture);
}

// Does nothing if the target is gone or is not a 3D entity, so the callback can use it at any
// stage.
void RemoveScreenMapping(const CKBehavior *behavior) {
    if (auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY))
        target->RemoveRenderCallBack();
}

} // namespace

int MaskMapperBehavior(const CKBehaviorContext &behaviorContext);
CKERROR MaskMapperCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateMaskMapperProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorMaskMapperDecl() {
    return MorvaneBlockDeclaration("MaskMapper", "Setup a mask object", kMaskMapperGuid, "Morvane/Base",
                                   CKCID_3DOBJECT, CreateMaskMapperProto);
}

CKERROR CreateMaskMapperProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("MaskMapper");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareInput("Refetch background");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Crop X", CKPGUID_INT, "0");
    proto->DeclareInParameter("Crop Y", CKPGUID_INT, "0");
    proto->DeclareInParameter("Texture", CKPGUID_TEXTURE);
    proto->DeclareInParameter("Render Order", CKPGUID_INT, "0");
    proto->DeclareLocalParameter("HasProcessedImage", CKPGUID_BOOL, "0");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // Lets a composition aim the block at another entity, which is why the code asks for GetTarget
    // instead of the owner.
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(MaskMapperBehavior);
    proto->SetBehaviorCallbackFct(MaskMapperCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// Runs again each frame once started. After the checks it serves a refetch request, settles
// visibility by kind, and then installs the drawing callback. A mask that has to stay hidden
// returns early, with "In" still active and "Out" not fired, and is looked at again on the next
// frame.
int MaskMapperBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target)
        return Refuse(behaviorContext, "MaskMapper: no entity");
    CKMesh *mesh = target->GetCurrentMesh();
    if (!mesh)
        return Refuse(behaviorContext, "MaskMapper: no mesh");
    CKMaterial *material = mesh->GetFaceMaterial(0);
    if (!material)
        return Refuse(behaviorContext, "MaskMapper: no material");
    auto *texture = CKCast<CKTexture>(behavior->GetInputParameterObject(kTextureParameter), CKCID_TEXTURE);
    if (!texture) {
        behaviorContext.Context->OutputToConsole("MaskMapper: no texture", true);
        // The owner script may be null, in which case the message carries an empty name.
        const CKBehavior *script = behavior->GetOwnerScript();
        Assert("MaskMapper on script '%s': No texture!", script ? script->GetName() : "");
        return kEngineError;
    }
    const int cropX = InputInt(behavior, kCropX);
    const int cropY = InputInt(behavior, kCropY);
    // Handled before visibility is decided, so a request is served even for a mask that is hidden
    // at the moment. Without an earlier fetch it does the first one and sets the flag.
    if (behavior->IsInputActive(kRefetch)) {
        behavior->ActivateInput(kRefetch, false);
        if (!HasProcessedImage(behavior))
            FetchOnce(behavior, cropX, cropY, texture);
        else
            RefetchBackgroundImage(cropX, cropY, texture);
    }
    const MaskKind kind = KindOf(texture->Name());
    // Only the one high level qualifies, and the option is read each frame, so a change of detail
    // shows or hides shadow masks without a restart of the block.
    const bool shownByDetail = kind == MaskKind::Shadow && g_GameOptions.GetDetailLevel() == kHighDetail;
    if (kind == MaskKind::Scripted || shownByDetail) {
        // A scripted mask hidden by its script is left alone, unfetched.
        if (kind == MaskKind::Scripted && !target->IsVisible())
            return CKBR_ACTIVATENEXTFRAME;
        // For a scripted mask this changes nothing, as it is already visible here; for a shadow it
        // undoes the hiding done at a lower detail level.
        target->Show(CKSHOW);
        // The flag keeps the fetch and the material setup from being repeated each frame.
        if (!HasProcessedImage(behavior)) {
            FetchOnce(behavior, cropX, cropY, texture);
            SetupMaskMaterial(material);
        }
    } else if (kind == MaskKind::Shadow) {
        target->Show(CKHIDE);
        return CKBR_ACTIVATENEXTFRAME;
    }
    target->SetZOrder(InputInt(behavior, kRenderOrder));
    // Format and alpha settings are touched only outside the player, so the running game keeps
    // those stored with the mask.
    if (!g_IsInPlayerMode)
        PrepareForAuthoring(material, texture);
    // The behaviour itself is handed over as the callback's argument, so the callback must be
    // taken off before the behaviour goes away. MaskMapperCallBack does that on detach and reset.
    target->SetRenderCallBack(ScreenMapInternal, behavior);
    behavior->ActivateInput(kIn, false);
    behavior->ActivateOutput(0);
    return CKBR_ACTIVATENEXTFRAME;
}

// Keeps the fetched flag and the drawing callback in step with the block's life. Messages without
// a case are ignored and still answered with success.
CKERROR MaskMapperCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        // The flag may come back as true from saved data, which would suppress the first fetch, so
        // each attach or load starts from false.
        SetProcessedImage(behavior, false);
        break;
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
        RemoveScreenMapping(behavior);
        break;
    case CKM_BEHAVIORNEWSCENE:
        // The removal is not final: the next frame in which the behaviour runs to its end installs
        // the callback again.
        RemoveScreenMapping(behavior);
        // Low on memory, the fetched pixels go; the next pass fetches again.
        if (g_LowMemory && HasProcessedImage(behavior)) {
            auto *texture =
                CKCast<CKTexture>(behavior->GetInputParameterObject(kTextureParameter), CKCID_TEXTURE);
            if (texture)
                texture->FreeSystemMemory();
            // Cleared even when no texture is linked, so the flag does not go on promising pixels
            // that were given up.
            SetProcessedImage(behavior, false);
        }
        break;
    default:
        break;
    }
    return CK_OK;
}
