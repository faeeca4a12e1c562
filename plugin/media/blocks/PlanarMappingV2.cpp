// "PlanarMappingV2": projects a painted shadow texture from a light (or a
// camera) onto the scene's floor objects, as a multiplying material channel,
// so that real-time objects on the floor receive the painted shadows.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/PlanarMapping.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"

#include <cmath>
#include <string>

namespace {

// Darkens floor meshes with a shadow picture by giving each one an extra material channel and
// recomputing that channel's texture coordinates while the block runs. "On" prepares the texture
// once, then finds or creates a material named after the referential and adds the channels. The
// frames that follow look the material up by its stored name and project the vertices again. Two
// groups are served: the one named "BasePlanarGroup" and the block's target. Local parameters
// carry the progress between frames, so "On" must have stored the material name before the mapping
// can find its channels.
constexpr CKGUID kPlanarMappingV2Guid{0x4d9e205f, 0x24d767f8};
constexpr int kEngineError = 0xA008;
constexpr CKDWORD kShadowChannelFlags = 0x1000001;
constexpr int kBlendZero = 1, kBlendSourceColor = 3;
constexpr int kAddressClamp = 3;
constexpr int kBlendModulateAlpha = 4;

enum Input { kOn, kOff };
// The order must match the input parameters in the prototype, since the values are used as their
// positions. The same holds for Local and the local parameters.
enum Parameter { kReferential, kRadius, kTexture, kShadowColor };
enum Local { kHasProcessedImage, kChannelName, kChannel, kLastOpacity };

// The group is looked up by name on each call, so no pointer is kept across a scene change. The
// result is null when there is no such group.
CKGroup *BaseGroup(CKContext *context) {
    return CKCast<CKGroup>(context->GetObjectByNameAndClass("BasePlanarGroup", CKCID_GROUP), CKCID_GROUP);
}

CKGroup *TargetGroup(const CKBehavior *behavior) {
    return CKCast<CKGroup>(behavior->GetTarget(), CKCID_GROUP);
}

// A parameter without data reads as an empty name, which ShadowMaterial takes to mean that there
// is no material yet.
std::string ChannelName(const CKBehavior *behavior) {
    const auto *text = static_cast<const char *>(behavior->GetLocalParameterReadDataPtr(kChannelName));
    return text ? text : "";
}

// The block remembers the material by name and not by pointer, so one that has been destroyed
// meanwhile comes back as null instead of a dangling pointer.
CKMaterial *ShadowMaterial(const CKBehavior *behavior) {
    const std::string name = ChannelName(behavior);
    CKContext *context = behavior->GetCKContext();
    return name.empty()
               ? nullptr
               : CKCast<CKMaterial>(context->GetObjectByNameAndClass(name, CKCID_MATERIAL), CKCID_MATERIAL);
}

// False as well when there is no current level or scene, so callers then skip the object.
bool InCurrentScene(const CKObject *object) {
    const CKLevel *level = object->GetCKContext()->GetCurrentLevel();
    const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    return scene && scene->IsObjectHere(object);
}

float ShadowColor(const CKBehavior *behavior) {
    float s = 1.0f;
    behavior->GetInputParameterValue(kShadowColor, &s);
    return s;
}

// The shadow colour on the texture, unless it is the one last applied (or
// forced, right after the picture was turned into a shadow).
void ApplyShadowColor(CKBehavior *behavior, CKTexture *texture, bool force) {
    const float s = ShadowColor(behavior);
    float last = 0.0f;
    behavior->GetLocalParameterValue(kLastOpacity, &last);
    // An exact float comparison works here because the last value is a stored copy of the same
    // parameter. While it stays at 0.7, for example, the calls return without locking the texture.
    if (!force && s == last)
        return;
    // When the lock fails the last value is not updated, so the next call sees a difference and
    // tries again.
    auto *pixels = reinterpret_cast<std::uint32_t *>(texture->LockSurfacePtr());
    if (!pixels)
        return;
    behavior->SetLocalParameterValue(kLastOpacity, &s, sizeof s);
    // The surface is treated as one unbroken run of 32-bit pixels: a 256 by 128 texture passes a
    // count of 32768.
    ShadeShadowPixels(pixels, texture->GetWidth() * texture->GetHeight(), s);
    texture->ReleaseSurfacePtr();
}

void PrepareTexture(CKBehavior *behavior, CKTexture *texture) {
    int processed = 0;
    behavior->GetLocalParameterValue(kHasProcessedImage, &processed);
    if (processed)
        return;
    // A texture whose pixels cannot be locked is tried again next time.
    if (!PrepareShadowTexture(texture))
        return;
    // Forced, because the pixels have just been rewritten: the stored value may equal the wanted
    // one although these pixels have not been shaded with it.
    ApplyShadowColor(behavior, texture, true);
    // The flag makes the conversion happen once until a load or attach clears it. Converting again
    // would start from a picture that is already a shadow.
    processed = 1;
    behavior->SetLocalParameterValue(kHasProcessedImage, &processed, sizeof processed);
}

CKMaterial *FindOrCreateMaterial(CKBehavior *behavior, const CK3dEntity *referential, CKTexture *texture) {
    // A referential called "Light01" gives "Light01 PlanarShadow Material". Blocks and meshes with
    // the same referential therefore share one material.
    const std::string name = std::string(referential->GetName()) + " PlanarShadow Material";
    // Stored before the lookup, so that ShadowMaterial can find the material in later frames
    // whether it is found or created here. The added 1 keeps the terminating zero that ChannelName
    // relies on.
    behavior->SetLocalParameterValue(kChannelName, name.c_str(), static_cast<int>(name.size()) + 1);
    CKContext *context = behavior->GetCKContext();
    if (auto *found =
            CKCast<CKMaterial>(context->GetObjectByNameAndClass(name, CKCID_MATERIAL), CKCID_MATERIAL))
        return found;
    auto *material = CKCast<CKMaterial>(
        context->CreateObject(CKCID_MATERIAL, name, CK_OBJECTCREATION_DYNAMIC), CKCID_MATERIAL);
    if (!material)
        return nullptr;
    if (CKLevel *level = context->GetCurrentLevel())
        level->AddObject(material);
    // Clamping makes coordinates outside 0 to 1 take the edge texels, so the picture is not
    // repeated over the floor beyond the projected area.
    material->SetTextureAddressMode(kAddressClamp);
    material->SetTextureBlendMode(kBlendModulateAlpha);
    material->EnableAlphaBlend(false);
    material->EnableAlphaTest(false);
    material->EnableZWrite(false);
    material->SetTexture(texture);
    return material;
}

void AddShadowChannels(CKBehavior *behavior, CKGroup *group, const CK3dEntity *referential,
                       CKTexture *texture) {
    for (int i = 0; i < group->GetObjectCount(); ++i) {
        CKBeObject *member = group->GetObject(i);
        // This asks for a 3D object, which is narrower than the 3D entity accepted by the removing
        // and mapping functions. Other members are reported and skipped, and the loop goes on.
        auto *object = CKCast<CK3dEntity>(member, CKCID_3DOBJECT);
        if (!object) {
            Assert("PlanarMappingV2: Object '%s' present in planar group '%s' is NOT a 3D object!",
                   member ? member->GetName() : "", group->GetName());
            continue;
        }
        CKMesh *mesh = object->GetCurrentMesh();
        if (!mesh || !InCurrentScene(object))
            continue;
        // Asked for once per member, but only the first request can create the material: the later
        // ones find it by its name.
        CKMaterial *material = FindOrCreateMaterial(behavior, referential, texture);
        // A second "On" keeps the channel the first one added: a second channel
        // of the same material would never be mapped.
        int channel = material ? mesh->GetChannelByMaterial(material) : -1;
        if (channel < 0)
            channel = mesh->AddChannel(material, true);
        // One parameter serves the whole group, so it holds the index for the last mesh handled,
        // or -1 if that one got no channel.
        behavior->SetLocalParameterValue(kChannel, &channel, sizeof channel);
        if (channel < 0)
            continue;
        mesh->SetChannelFlags(channel, kShadowChannelFlags);
        // The source counts for nothing and the floor is multiplied by the source colour: a floor
        // value of 0.8 under a texel of 0.5 becomes 0.4, while a white texel leaves the floor
        // unchanged.
        mesh->SetChannelSourceBlend(channel, kBlendZero);
        mesh->SetChannelDestBlend(channel, kBlendSourceColor);
    }
}

void RemoveShadowChannels(const CKBehavior *behavior, CKGroup *group) {
    if (!group)
        return;
    CKMaterial *material = ShadowMaterial(behavior);
    for (int i = 0; i < group->GetObjectCount(); ++i)
        if (auto *object = CKCast<CK3dEntity>(group->GetObject(i), CKCID_3DENTITY))
            if (CKMesh *mesh = object->GetCurrentMesh())
                mesh->RemoveChannelByMaterial(material);
    // The material is destroyed only after the loop, when the meshes of the group have been told
    // to drop the channels that refer to it.
    if (material)
        behavior->GetCKContext()->DestroyObject(material);
}

void RemoveAllShadowChannels(const CKBehavior *behavior) {
    RemoveShadowChannels(behavior, TargetGroup(behavior));
    RemoveShadowChannels(behavior, BaseGroup(behavior->GetCKContext()));
}

void UpdateMapping(CKBehavior *behavior, CKGroup *group, const CK3dEntity *referential,
                   CKMaterial *material) {
    const auto *camera = CKCast<CKCamera>(const_cast<CK3dEntity *>(referential), CKCID_CAMERA);
    // Only a camera with perspective projection takes this path. Lights, other entities, a
    // parallel camera and a missing referential all use the radius instead.
    const bool perspective = camera && camera->GetProjectionType() == CK_PERSPECTIVEPROJECTION;
    float k = 0.0f;
    if (perspective) {
        // Half the field of view gives the spread of the cone per unit of distance: a view of 90
        // degrees gives tan(45°) = 1.
        k = std::tan(camera->GetFov() / 2.0f);
    } else {
        float radius = 1.0f;
        if (behavior->GetInputParameterValue(kRadius, &radius) != CK_OK)
            radius = 1.0f;
        // The inverse of the projected width, which is twice the radius: a radius of 2 gives 0.25.
        k = 1.0f / (2.0f * radius);
    }
    for (int i = 0; i < group->GetObjectCount(); ++i) {
        auto *object = CKCast<CK3dEntity>(group->GetObject(i), CKCID_3DENTITY);
        CKMesh *mesh = object ? object->GetCurrentMesh() : nullptr;
        if (!mesh || !InCurrentScene(object))
            continue;
        const int channel = mesh->GetChannelByMaterial(material);
        // Both arrays are walked in bytes with the stride that the mesh reports, since positions
        // and coordinates need not be tightly packed.
        CKDWORD vertexStride = 0, uvStride = 0;
        const auto *vertices =
            reinterpret_cast<const std::uint8_t *>(mesh->GetModifierVertices(&vertexStride));
        auto *uvs = reinterpret_cast<std::uint8_t *>(mesh->GetModifierUVs(&uvStride, channel));
        // This check must come before any write: with a channel of -1 the mesh does not carry the
        // shadow, and its coordinates must stay untouched.
        if (channel < 0 || !vertices || !uvs)
            continue;
        // Brings the vertices into the referential's space, so the projection follows both the
        // object and the light. Without a referential they stay in world space.
        VxMatrix m = object->GetWorldMatrix();
        if (referential)
            Vx3DMultiplyMatrix(m, object->GetWorldMatrix(), referential->GetInverseWorldMatrix());
        ProjectPlanarUVs(m, perspective, k, vertices, vertexStride, uvs, uvStride,
                         mesh->GetModifierVertexCount());
        // Tells the engine that the coordinates have changed, so it must follow the writing.
        mesh->ModifierUVMove();
    }
}

void UpdateAllMappings(CKBehavior *behavior, const CK3dEntity *referential, CKTexture *texture) {
    CKMaterial *material = ShadowMaterial(behavior);
    // Not forced, so a changed shadow colour takes effect while the block runs and an unchanged
    // one costs only a comparison.
    if (texture)
        ApplyShadowColor(behavior, texture, false);
    if (CKGroup *base = BaseGroup(behavior->GetCKContext()))
        UpdateMapping(behavior, base, referential, material);
    else
        Assert("PlanarMappingV2 : Can't find the BasePlanarGroup!!");
    if (CKGroup *target = TargetGroup(behavior))
        UpdateMapping(behavior, target, referential, material);
}

// "On": the texture turned into a shadow, the channels added.
int SwitchOn(CKBehavior *behavior, const CK3dEntity *referential, CKTexture *texture) {
    // The input is cleared and the output fired before the checks, so "Out" fires even when the
    // texture or the referential is missing.
    behavior->ActivateInput(kOn, false);
    behavior->ActivateOutput(0);
    if (!texture) {
        if (g_GameOptions.GetDetailLevel() != 0 && !g_IsInPlayerMode)
            Assert("PlanarMappingV2: No texture specified!");
        return CKBR_OK;
    }
    if (!referential) {
        Assert("PlanarMappingV2 : Cannot find the Mapping Referential");
        return kEngineError;
    }
    PrepareTexture(behavior, texture);
    if (CKGroup *base = BaseGroup(behavior->GetCKContext()))
        AddShadowChannels(behavior, base, referential, texture);
    else
        Assert("PlanarMappingV2 : Can't find the BasePlanarGroup!!");
    if (CKGroup *target = TargetGroup(behavior))
        AddShadowChannels(behavior, target, referential, texture);
    // A negative result means "carry on": the caller goes on to map the new channels in the same
    // frame. Zero or more, such as kEngineError (40968), ends the run with that value.
    return -1;
}

} // namespace

int PlanarMappingV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR PlanarMappingV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlanarMappingV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPlanarMappingV2Decl() {
    return MorvaneBlockDeclaration("PlanarMappingV2", "Maps a Group of 3dEntities according to the Planar.",
                                   kPlanarMappingV2Guid, "Morvane/FX", CKCID_GROUP,
                                   CreatePlanarMappingV2Proto);
}

CKERROR CreatePlanarMappingV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PlanarMappingV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    // One output serves both inputs, so a script cannot tell from it whether "On" or "Off" was
    // handled.
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Mapping Referential (Should be the cleaned exported light)", CKPGUID_3DENTITY);
    proto->DeclareInParameter("Radius ", CKPGUID_FLOAT, "1");
    proto->DeclareInParameter("Texture (TSxxxxx)", CKPGUID_TEXTURE);
    proto->DeclareInParameter("Shadow Color", CKPGUID_PERCENTAGE, "1");
    proto->DeclareLocalParameter("HasProcessedImage", CKPGUID_INT, "0");
    proto->DeclareLocalParameter("Channel Name", CKPGUID_STRING);
    proto->DeclareLocalParameter("Channel", CKPGUID_INT);
    proto->DeclareLocalParameter("LastOpacity", CKPGUID_PERCENTAGE);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PlanarMappingV2Behavior);
    proto->SetBehaviorCallbackFct(PlanarMappingV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int PlanarMappingV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    const auto *referential =
        CKCast<CK3dEntity>(behavior->GetInputParameterObject(kReferential), CKCID_3DENTITY);
    auto *texture = CKCast<CKTexture>(behavior->GetInputParameterObject(kTexture), CKCID_TEXTURE);
    // Returning before the inputs are read leaves a pending "On" or "Off" active, so it is handled
    // once the scene is ready.
    if (!GetSceneLink().IsSceneReady())
        return CKBR_ACTIVATENEXTFRAME;
    if (behavior->IsInputActive(kOn))
        if (const int result = SwitchOn(behavior, referential, texture); result >= 0)
            return result;
    if (behavior->IsInputActive(kOff)) {
        behavior->ActivateInput(kOff, false);
        behavior->ActivateOutput(0);
        RemoveShadowChannels(behavior, TargetGroup(behavior));
        return CKBR_OK;
    }
    // The decision is made anew each frame. At detail level 0, or with limited texture size, the
    // channels are removed and the block stops, even if "On" has just added them.
    if (g_GameOptions.GetDetailLevel() != 0 && !IsTextureSizeLimited()) {
        // Repeated each frame because the objects, the referential and the shadow colour can all
        // change while the block runs.
        UpdateAllMappings(behavior, referential, texture);
        return CKBR_ACTIVATENEXTFRAME;
    }
    RemoveAllShadowChannels(behavior);
    return CKBR_OK;
}

CKERROR PlanarMappingV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    // Messages that end or interrupt the block take its channels away, while load and attach only
    // prepare its state for a later "On".
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORNEWSCENE:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        RemoveAllShadowChannels(behavior);
        break;
    case CKM_BEHAVIORLOAD:
        // A composition load brings its pictures back as painted.
        ResetPlanarShadowTextures();
        [[fallthrough]];
    case CKM_BEHAVIORATTACH: {
        const int zero = 0;
        const float none = 0.0f;
        // Clearing the flag makes the next "On" convert the texture again, which a freshly loaded
        // picture needs.
        behavior->SetLocalParameterValue(kHasProcessedImage, &zero, sizeof zero);
        behavior->SetLocalParameterValue(kLastOpacity, &none, sizeof none);
        break;
    }
    default:
        break;
    }
    return CK_OK;
}
