// "ShadowCasterV2": a real-time object (a character, as a rule) casts a soft
// shadow on the painted floor. Each frame its silhouette, seen from a light,
// is drawn into a square texture that a multiplying channel projects back
// from the light onto the invisible floor copies carrying the attribute
// "Shadow Caster Receiver V2".

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/ShadowProjection.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a per-frame loop that renders a caster into a texture and then maps that texture onto the
// receivers' meshes. "On" makes a camera, texture and material, whose ids live in a state record
// inside the block's first local parameter, and the behaviour asks to be called again each frame.
// Every frame the camera is framed from the light first, the texture is drawn through it, and the
// receivers' coordinates are then computed from the same camera, so that order matters. "Off", a
// scene without the script, or a detach takes the channels off and destroys the objects.
constexpr CKGUID kShadowCasterV2Guid{0x252e323f, 0x175f260c};
constexpr CKSTRING kReceiverAttribute = "Shadow Caster Receiver V2";
constexpr int kEngineError = 0xA008;
// The one detail level at which shadows are drawn; at other levels the block keeps running but
// does no work.
constexpr int kHighDetail = 2;
constexpr float kNoDistance = -999999.0f;
// Compared with the caster's box along world X alone.
constexpr float kWidestCaster = 1000.0f;
constexpr int kDefaultResolution = 256;
constexpr CKDWORD kReceiverAttributeFlags = 0x20;
// Render states of the texture pass beyond the named ones.
constexpr int kStateWrap0 = 128;
constexpr int kStateLighting = 137;
constexpr int kStageStateTexCoordIndex = 40;

// These enumerations are positions in the prototype's declaration order, so a pin or parameter
// added or moved there must be moved here too.
enum Input { kOn, kOff };
enum Output { kExitOn, kExitOff };
enum Parameter { kLight, kSoftShadow, kIntensity, kUVOffset, kStartColor, kEndColor };
enum Local { kState, kResolution, kLastLight };

// The block's state record, kept in its first local parameter.
struct ShadowState {
    CK_ID camera = 0;
    CK_ID texture = 0;
    CK_ID material = 0;
    CKAttributeType receiver = -1;
    float distance = kNoDistance;
    float radius = 1.0f;
};
// The record is copied as raw bytes to and from the parameter. Six fields of four bytes give 24,
// with no padding.
static_assert(sizeof(ShadowState) == 24);

// A missing parameter, or one whose size differs, gives the default record, which the rest of the
// code reads as "nothing made".
ShadowState ReadState(const CKBehavior *behavior) {
    ShadowState state;
    const CKParameterLocal *local = behavior->GetLocalParameter(kState);
    if (local && local->GetDataSize() == static_cast<int>(sizeof state))
        std::memcpy(&state, local->GetReadDataPtr(), sizeof state);
    return state;
}

void WriteState(CKBehavior *behavior, const ShadowState &state) {
    behavior->SetLocalParameterValue(kState, &state, sizeof state);
}

template <class T> T *Object(CKContext *context, CK_ID id, CK_CLASSID cid) {
    return CKCast<T>(context->GetObject(id), cid);
}

CKCamera *ShadowCamera(CKContext *context, const ShadowState &state) {
    return Object<CKCamera>(context, state.camera, CKCID_CAMERA);
}
CKTexture *ShadowTexture(CKContext *context, const ShadowState &state) {
    return Object<CKTexture>(context, state.texture, CKCID_TEXTURE);
}
CKMaterial *ShadowMaterial(CKContext *context, const ShadowState &state) {
    return Object<CKMaterial>(context, state.material, CKCID_MATERIAL);
}

// The receivers: the holders of the attribute (a copy: drawing may change
// the list).
std::vector<CK3dEntity *> Receivers(CKContext *context, CKAttributeType type) {
    std::vector<CK3dEntity *> receivers;
    const CKAttributeManager *attributes = context->GetAttributeManager();
    if (!attributes || type < 0)
        return receivers;
    for (CK_ID id : std::vector<CK_ID>(attributes->GetAttributeListPtr(type)))
        if (auto *entity = CKCast<CK3dEntity>(context->GetObject(id), CKCID_3DENTITY))
            receivers.push_back(entity);
    return receivers;
}

// Undoes PrepareReceiver on each receiver. The attribute is looked up by name rather than taken
// from the state record, so this needs nothing but the material.
void RemoveReceiverChannels(CKContext *context, CKMaterial *material) {
    const CKAttributeManager *attributes = context->GetAttributeManager();
    const CKAttributeType type = attributes ? attributes->GetAttributeTypeByName(kReceiverAttribute) : -1;
    for (CK3dEntity *receiver : Receivers(context, type)) {
        CKMesh *mesh = receiver->GetCurrentMesh();
        if (!mesh)
            continue;
        // A mesh that had no material of its own wears the shadow material in its first slot, and
        // clearing the global material takes it off; other meshes carry it as a channel. The last
        // test stops a null material from matching an empty slot.
        if (mesh->GetMaterialCount() > 0 && mesh->GetMaterial(0) == material && material)
            mesh->ApplyGlobalMaterial(nullptr);
        else
            mesh->RemoveChannelByMaterial(material);
    }
}

// Everything the block made goes; the state starts again.
void TearDown(CKBehavior *behavior) {
    // Without a camera id there is nothing to undo, so a second call in a row does nothing.
    const ShadowState state = ReadState(behavior);
    if (!behavior->GetOwner() || !state.camera)
        return;
    CKContext *context = behavior->GetCKContext();
    // Comes before the destruction, while the material still exists to be found on the meshes.
    RemoveReceiverChannels(context, ShadowMaterial(context, state));
    context->DestroyObject(state.texture);
    context->DestroyObject(state.material);
    context->DestroyObject(state.camera);
    // Zeroes the ids, so that the next "On" makes new objects instead of looking for destroyed
    // ones.
    WriteState(behavior, ShadowState{});
}

int MaxTextureSide(CKContext *context) {
    const CKRenderManager *manager = context->GetRenderManager();
    const VxDriverDesc *desc =
        manager ? manager->GetRenderDriverDescription(manager->GetCurrentDriver()) : nullptr;
    // The texture is square, so the smaller limit counts. The floor of 1 keeps the later clamp's
    // range valid, and 2048 stands in when the driver has no description.
    return desc ? std::max(1, std::min(desc->maxTextureWidth, desc->maxTextureHeight)) : 2048;
}

// The side asked for, held to what the driver takes, rounded up to a power
// of two.
int ShadowTextureSide(int requested, int largest) {
    // Brings zero and negative requests up to 1, which also keeps the doubling below from starting
    // at zero and never ending.
    const int s = std::clamp(requested, 1, largest);
    // Starts from the lowest set bit, so a power of two is returned without looping: 256 stays
    // 256. For 300 the lowest bit is 4, which doubles through 8, 16 and so on to 512.
    int c = s & -s;
    while (c < s)
        c *= 2;
    return c;
}

// Used both at "On" and after the setting is edited; before the texture exists it does nothing.
void SizeTexture(CKBehavior *behavior, const ShadowState &state) {
    CKContext *context = behavior->GetCKContext();
    CKTexture *texture = ShadowTexture(context, state);
    if (!texture)
        return;
    int requested = kDefaultResolution;
    if (behavior->GetLocalParameterValue(kResolution, &requested) != CK_OK)
        requested = kDefaultResolution;
    const int side = ShadowTextureSide(requested, MaxTextureSide(context));
    // Width alone is compared because the texture is square. An unchanged size keeps the present
    // surface instead of building it again.
    if (side != texture->GetWidth())
        texture->Create(side, side, 32);
}

CKObject *CreateDynamic(CKContext *context, CK_CLASSID cid, CKSTRING name) {
    return context->CreateObject(cid, name, CK_OBJECTCREATION_DYNAMIC);
}

void CreateObjects(CKBehavior *behavior, ShadowState &state) {
    CKContext *context = behavior->GetCKContext();
    auto *camera =
        CKCast<CKCamera>(CreateDynamic(context, CKCID_TARGETCAMERA, "ShadowCaster Camera"), CKCID_CAMERA);
    auto *texture =
        CKCast<CKTexture>(CreateDynamic(context, CKCID_TEXTURE, "ShadowCaster Texture"), CKCID_TEXTURE);
    auto *material =
        CKCast<CKMaterial>(CreateDynamic(context, CKCID_MATERIAL, "ShadowCaster Material"), CKCID_MATERIAL);
    if (texture)
        texture->SetSystemCaching(0);
    if (material) {
        material->SetDiffuse(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetSpecular(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
        material->SetPower(0.0f);
        material->SetTexture(texture);
        material->SetTextureBlendMode(kTextureBlendDecal);
        // Clamping keeps the shadow from repeating across a floor that reaches beyond the texture.
        material->SetTextureAddressMode(kAddressClamp);
        material->SetTextureMinMode(kFilterLinear);
        material->SetTextureMagMode(kFilterLinear);
        material->SetTextureBorderColor(0xFFFFFFFFu);
        // Zero and source colour make the result the floor's colour times the texel: a white texel
        // leaves the floor as it was, a grey of 0.2 leaves a fifth of its brightness.
        material->SetSourceBlend(kBlendZero);
        material->SetDestBlend(kBlendSrcColor);
        material->EnableAlphaBlend(true);
        // With the reference at 0, texels of zero alpha are dropped and leave the floor untouched.
        material->EnableAlphaTest(true);
        material->SetAlphaFunc(kCompareGreater);
        material->SetAlphaRef(0);
    }
    CKAttributeManager *attributes = context->GetAttributeManager();
    CKAttributeType receiver = attributes->GetAttributeTypeByName(kReceiverAttribute);
    // The attribute type is shared by all blocks in the context, so it is registered only when no
    // one has done it yet.
    if (receiver < 0) {
        receiver = attributes->RegisterNewAttributeType(kReceiverAttribute, CKPGUID_NONE, CKCID_3DOBJECT,
                                                        kReceiverAttributeFlags);
        attributes->AddCategory("Morvane");
        attributes->SetAttributeCategory(receiver, "Morvane");
    }
    // A failed creation is stored as 0. When it is the camera that failed, the next "On" runs the
    // whole creation again.
    state.camera = camera ? camera->GetID() : 0;
    state.texture = texture ? texture->GetID() : 0;
    state.material = material ? material->GetID() : 0;
    state.receiver = receiver;
    // A square view matches the square texture and lets a single slope serve both width and height
    // when the caster is framed.
    if (camera)
        camera->SetAspectRatio(1, 1);
}

// The camera id decides whether objects are needed, so repeated "On" signals reuse them; the size
// is checked each time.
void SetUp(CKBehavior *behavior) {
    ShadowState state = ReadState(behavior);
    if (!state.camera) {
        CreateObjects(behavior, state);
        WriteState(behavior, state);
    }
    SizeTexture(behavior, state);
}

void ShowReceivers(CKContext *context, bool show) {
    const CKAttributeManager *attributes = context->GetAttributeManager();
    const CKAttributeType type = attributes ? attributes->GetAttributeTypeByName(kReceiverAttribute) : -1;
    for (CK3dEntity *receiver : Receivers(context, type))
        receiver->Show(show ? CKSHOW : CKHIDE);
}

// What one frame's shadow is made from.
struct ShadowLook {
    bool soft = true;
    float intensity = 1.0f;
    float offsetU = 0.0f, offsetV = 0.0f;
    VxColor start, end;
};

// Each failed read is followed by an explicit fallback, so a look never holds a partly written
// value. The colours fall back to black with zero alpha, not to the prototype's defaults.
ShadowLook ReadLook(const CKBehavior *behavior) {
    ShadowLook look;
    int soft = 1;
    if (behavior->GetInputParameterValue(kSoftShadow, &soft) == CK_OK)
        look.soft = soft != 0;
    if (behavior->GetInputParameterValue(kIntensity, &look.intensity) != CK_OK)
        look.intensity = 1.0f;
    float offset[2] = {0.0f, 0.0f};
    if (behavior->GetInputParameterValue(kUVOffset, offset) == CK_OK) {
        look.offsetU = offset[0];
        look.offsetV = offset[1];
    }
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (behavior->GetInputParameterValue(kStartColor, color) == CK_OK)
        look.start = VxColor(color[0], color[1], color[2], color[3]);
    else
        look.start = VxColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (behavior->GetInputParameterValue(kEndColor, color) == CK_OK)
        look.end = VxColor(color[0], color[1], color[2], color[3]);
    else
        look.end = VxColor(0.0f, 0.0f, 0.0f, 0.0f);
    return look;
}

// The caster's silhouette: every visible object of its hierarchy drawn in
// the end colour alone.
void DrawSilhouette(CKRenderContext *rc, CK3dEntity *entity, const VxColor &endColor) {
    // A hierarchical hide cuts off the whole branch, while an entity that is merely invisible is
    // skipped below and its children are still visited.
    if (entity->GetObjectFlags() & CK_OBJECT_HIERARCHICALHIDE)
        return;
    CKMesh *mesh = entity->GetCurrentMesh();
    // Entities that are not 3D objects draw nothing but may still have children that do.
    if (entity->IsVisible() && mesh && CKCast<CK3dObject>(entity, CKCID_3DOBJECT)) {
        struct Saved {
            CKMaterial *material;
            VxColor diffuse, emissive, ambient;
            CKTexture *texture;
        };
        std::vector<Saved> saved;
        for (int i = 0; i < mesh->GetMaterialCount(); ++i)
            if (CKMaterial *material = mesh->GetMaterial(i)) {
                saved.push_back({material, material->GetDiffuse(), material->GetEmissive(),
                                 material->GetAmbient(), material->GetTexture()});
                // Black diffuse and ambient with no texture leave the emissive colour as the flat
                // tone of the shape, whatever the lights are. The diffuse alpha is kept.
                material->SetDiffuse(VxColor(0.0f, 0.0f, 0.0f, material->GetDiffuse().a));
                material->SetEmissive(endColor);
                material->SetAmbient(VxColor(0.0f, 0.0f, 0.0f, 1.0f));
                material->SetTexture(nullptr);
            }
        rc->DrawEntity3D(entity, CKRENDER_DEFAULT);
        for (const Saved &s : saved) {
            s.material->SetDiffuse(s.diffuse);
            s.material->SetEmissive(s.emissive);
            s.material->SetAmbient(s.ambient);
            s.material->SetTexture(s.texture);
        }
    }
    for (int i = 0; i < entity->GetChildrenCount(); ++i)
        if (CK3dEntity *child = entity->GetChild(i))
            DrawSilhouette(rc, child, endColor);
}

// Adds the fill colours over the whole texture: white where no shadow
// falls stays white, the silhouette takes the fill.
void DrawFill(CKRenderContext *rc, int width, int height, CKDWORD top, CKDWORD bottom) {
    rc->SetState(CKRS_ALPHATESTENABLE, 0);
    rc->SetState(CKRS_CULLMODE, kCullNone);
    rc->SetState(CKRS_FOGENABLE, 0);
    // The quad must reach every pixel whatever depth the silhouette left, and must leave no depth
    // of its own.
    rc->SetState(CKRS_ZFUNC, kCompareAlways);
    rc->SetState(CKRS_ZWRITEENABLE, 0);
    rc->SetState(CKRS_ALPHABLENDENABLE, 1);
    // One plus one adds the fill to what is there and stops at full. With a fill of 51, a black
    // silhouette pixel becomes 51, while a white one stays at 255.
    rc->SetState(CKRS_SRCBLEND, kBlendOne);
    rc->SetState(CKRS_DESTBLEND, kBlendOne);
    rc->SetTexture(nullptr);
    rc->SetTextureStageState(kStageStateTexCoordIndex, 0, 1);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Four values per corner (x, y, z, w), going round from the top left as the fan expects. The
    // colours follow the same order: two top corners, then two bottom ones.
    const std::array<float, 16> positions = {0, 0, 0, 1, w, 0, 0, 1, w, h, 0, 1, 0, h, 0, 1};
    const std::array<CKDWORD, 4> colors = {top, top, bottom, bottom};
    VxDrawPrimitiveData data;
    data.vertexCount = 4;
    data.flags = CKRST_VF_SCREENSPACE | CKRST_VF_DIFFUSE;
    data.positions = const_cast<float *>(positions.data());
    data.colors = const_cast<CKDWORD *>(colors.data());
    rc->DrawPrimitive(CKRST_DP_TRIFAN, nullptr, 0, &data);
}

// Plain overwriting without a depth test is enough here, since overlapping parts of the silhouette
// share one colour.
void SetTexturePassStates(CKRenderContext *rc) {
    rc->SetState(CKRS_ALPHATESTENABLE, 0);
    rc->SetState(kStateWrap0, 0);
    rc->SetState(CKRS_CULLMODE, kCullClockwise);
    rc->SetState(CKRS_SRCBLEND, kBlendOne);
    rc->SetState(CKRS_DESTBLEND, kBlendZero);
    rc->SetState(CKRS_ALPHABLENDENABLE, 0);
    rc->SetState(CKRS_ZENABLE, 0);
    rc->SetState(CKRS_ZWRITEENABLE, 0);
    rc->SetState(kStateLighting, 0);
}

// Turns the shadow camera from the light toward the caster and backs it off
// until the caster's box fits its view. False (nothing changed) for a caster
// too wide to be shadowed.
bool FrameCaster(CKBehavior *behavior, CKCamera *camera, CK3dEntity *caster, CKLight *light, float slope) {
    // Measured before the camera is touched, so a refusal leaves both the camera and the state
    // record alone.
    const VxBbox box = caster->GetHierarchicalBox();
    if (box.Max.x - box.Min.x > kWidestCaster)
        return false;
    const VxVector centre = (box.Min + box.Max) * 0.5f;
    VxVector from;
    light->GetPosition(&from);
    // The camera starts at the light itself; the distance is settled at the end, once the box has
    // been measured from this pose.
    camera->SetPosition(&from);
    const VxVector dir = centre - from;
    // A caster centred exactly on the light gives no direction to normalize, so the camera keeps
    // its orientation.
    if (dir.SquareMagnitude() > 0.0f) {
        // Straight down or up: any horizontal axis serves as up.
        const VxVector up = dir.x != 0.0f || dir.z != 0.0f ? VxVector::axisY() : VxVector::axisZ();
        const VxVector look = Normalize(dir);
        camera->SetOrientation(&look, &up);
    }
    VxVector cameraUp;
    camera->GetOrientation(nullptr, &cameraUp);
    // An up axis that points downward would turn the picture over; half a turn about the view axis
    // puts it upright.
    if (cameraUp.y <= 0.0f)
        camera->Roll(180.0f);

    ShadowState state = ReadState(behavior);
    // Reversed extremes, so the first corner always replaces both.
    VxVector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner: 5 is binary 101, which takes max x, min y and max
        // z.
        const VxVector corner((i & 1) ? box.Max.x : box.Min.x, (i & 2) ? box.Max.y : box.Min.y,
                              (i & 4) ? box.Max.z : box.Min.z);
        VxVector p;
        camera->InverseTransform(&p, &corner);
        lo = VxVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = VxVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float size = std::max(hi.x - lo.x, hi.y - lo.y);
    // The radius only grows while the light stays the same, so the shadow keeps a steady scale as
    // the caster's pose widens and narrows its box. The behaviour resets it when the light
    // changes.
    if (size / 2.0f > state.radius)
        state.radius = size / 2.0f;
    // Puts the box's nearest face at the depth where half the view equals the radius. With radius
    // 50, slope 0.5 and the face at 300, the wanted depth is 100 and the distance is -200, so the
    // camera moves 200 forward; a positive distance moves it back.
    state.distance = state.radius / slope - lo.z;
    WriteState(behavior, state);
    const VxVector back(0.0f, 0.0f, -state.distance);
    camera->Translate(&back, camera);
    return true;
}

// Alpha is scaled along with the colour before packing.
CKDWORD Scaled(const VxColor &c, float k) {
    return VxColor(c.r * k, c.g * k, c.b * k, c.a * k).GetRGBA();
}

// Borrows the player's render context for one pass: background, camera and render options are
// remembered, replaced, and put back after the drawing.
void RenderShadowTexture(CKBehavior *behavior, CKRenderContext *rc, CK3dEntity *caster, CKLight *light,
                         float slope, const ShadowLook &look) {
    CKContext *context = behavior->GetCKContext();
    const ShadowState state = ReadState(behavior);
    CKCamera *camera = ShadowCamera(context, state);
    CKTexture *texture = ShadowTexture(context, state);
    CKMaterial *background = rc->GetBackgroundMaterial();
    CKTexture *savedBackTexture = background->GetTexture();
    const VxColor savedBackColor = background->GetDiffuse();
    CKCamera *savedCamera = rc->GetAttachedCamera();
    // Nothing in the render context has been changed yet, so there is nothing to put back on this
    // return.
    if (!FrameCaster(behavior, camera, caster, light, slope))
        return;

    // The clear takes its colour from the background material; white is the value that leaves the
    // floor unchanged under the multiplying blend.
    background->SetDiffuse(VxColor(1.0f, 1.0f, 1.0f, 1.0f));
    background->SetTexture(nullptr);
    rc->AttachViewpointToCamera(camera);
    const CKDWORD options = rc->GetCurrentRenderOptions();
    // The fill switches fog off; the frame's own drawing needs it back.
    const CKDWORD fog = rc->GetState(CKRS_FOGENABLE);
    // If the texture is missing or refused as a target, the drawing is skipped but the restoring
    // below still runs.
    if (texture && rc->SetRenderTarget(texture)) {
        const CKDWORD reduced = options & ~(CK_RENDER_USECAMERARATIO | CK_RENDER_DOBACKTOFRONT);
        rc->PrepareCameras(reduced);
        rc->Clear(CK_RENDER_CLEARVIEWPORT | CK_RENDER_CLEARBACK, 0);
        rc->SetCurrentMaterial(nullptr);
        SetTexturePassStates(rc);
        // The silhouette goes first because the fill is added on top of it.
        DrawSilhouette(rc, caster, look.end);
        const CKDWORD start = Scaled(look.start, look.intensity);
        const CKDWORD k = Scaled(VxColor(1.0f, 1.0f, 1.0f, 1.0f), look.intensity);
        // A soft shadow runs from white at the top of the texture, where it vanishes, to the
        // intensity grey at the bottom. A hard one uses the scaled start colour throughout: white
        // at intensity 0.2 gives 51 per component, or a fifth of the floor's brightness under a
        // black silhouette.
        DrawFill(rc, texture->GetWidth(), texture->GetHeight(), look.soft ? 0xFFFFFFFFu : start,
                 look.soft ? k : start);
        // Depth testing was switched off for the texture pass and is needed again by the frame's
        // own drawing.
        rc->SetState(CKRS_ZENABLE, 1);
        // Setting the target back finishes the pass: it is what puts the
        // pixels drawn into the texture (a back-to-front of a texture target
        // does nothing here).
        rc->SetRenderTarget(nullptr);
        rc->SetState(CKRS_FOGENABLE, fog);
    }
    rc->AttachViewpointToCamera(savedCamera);
    // Must follow the reattachment, so that the view is rebuilt from the former camera with the
    // full options.
    rc->PrepareCameras(options);
    g_PanManager.Refresh();
    background->SetTexture(savedBackTexture);
    background->SetDiffuse(savedBackColor);
}

// The channel that carries the shadow on a receiver's mesh, made when
// missing: -1 when the mesh itself wears the shadow material (or nothing
// can carry it).
struct ReceiverChannel {
    int channel = -1;
    bool own = false; // the mesh's faces wear the shadow material
};

// An existing channel is reused. Otherwise a mesh with a material of its own gets a new channel,
// and one with an empty first slot wears the shadow material directly. A mesh already wearing it
// takes neither path and keeps channel -1.
ReceiverChannel PrepareReceiver(CKMesh *mesh, CKMaterial *material) {
    ReceiverChannel result;
    int channel = mesh->GetChannelByMaterial(material);
    if (channel >= 0) {
        mesh->ActivateChannel(channel, false);
    } else {
        CKMaterial *first = mesh->GetMaterialCount() > 0 ? mesh->GetMaterial(0) : nullptr;
        if (first && first != material) {
            // The channel is left unlit, so the lights do not alter the factor by which the floor
            // is multiplied.
            channel = mesh->AddChannel(material, false);
            if (channel >= 0)
                mesh->LitChannel(channel, false);
        } else if (!first) {
            mesh->ApplyGlobalMaterial(material);
            mesh->SetLitMode(VX_PRELITMESH);
        }
    }
    if (channel >= 0)
        mesh->ActivateChannel(channel, true);
    result.channel = channel;
    // Asked again after the changes above, so a mesh that has just been given the material counts
    // as wearing it.
    result.own = mesh->GetMaterialCount() > 0 && mesh->GetMaterial(0) == material;
    return result;
}

// Relies on the camera pose left by FrameCaster in the same frame: the texture was drawn from
// there, and the coordinates have to match it.
void ProjectOnReceivers(CKBehavior *behavior, CK3dEntity *caster, const ShadowLook &look, float slope) {
    CKContext *context = behavior->GetCKContext();
    const ShadowState state = ReadState(behavior);
    CKCamera *camera = ShadowCamera(context, state);
    CKMaterial *material = ShadowMaterial(context, state);
    if (!camera || !material)
        return;
    VxVector bary, baryInCamera;
    caster->GetBaryCenter(&bary);
    // The caster's depth in camera space, the back plane and the slope describe the volume handed
    // to the projection.
    camera->InverseTransform(&baryInCamera, &bary);
    const ShadowFrustum frustum{baryInCamera.z, camera->GetBackPlane(), slope};
    VxVector cameraDir;
    camera->GetOrientation(&cameraDir, nullptr);
    for (CK3dEntity *receiver : Receivers(context, state.receiver)) {
        CKMesh *mesh = receiver->GetCurrentMesh();
        if (!mesh)
            continue;
        // Done before the visibility test, so a hidden receiver already has its channel when it is
        // shown later.
        const ReceiverChannel carrier = PrepareReceiver(mesh, material);
        // Hidden receivers are not drawn: their coordinates can wait.
        if (!receiver->IsVisible() || (carrier.channel < 0 && !carrier.own))
            continue;
        VxVector dir;
        // The mesh's vertices are in the receiver's own space, so the direction is brought there
        // too. A scaled receiver changes its length, hence the normalizing below.
        receiver->InverseTransformVector(&dir, &cameraDir);
        VxMatrix toCamera;
        Vx3DMultiplyMatrix(toCamera, receiver->GetWorldMatrix(), camera->GetInverseWorldMatrix());
        // One bit per channel: channel 3 gives 8. A mesh that wears the material itself has no
        // channel and passes 0.
        const CKDWORD bit = carrier.channel >= 0 ? 1u << carrier.channel : 0u;
        const bool projected =
            ProjectShadow(*mesh, carrier.own ? -1 : carrier.channel, bit, toCamera, Normalize(dir), frustum,
                          look.offsetU, look.offsetV, ShadowOutcodes());
        // A receiver that wears the shadow material itself is there for the
        // shadow alone: its mesh is shown even when it was authored hidden.
        if (projected && carrier.own)
            mesh->Show(CKSHOW);
    }
}

// A missing level, scene or owner counts as inactive, which makes the behaviour tear everything
// down.
bool ScriptActiveInCurrentScene(const CKBehavior *behavior) {
    const CKLevel *level = behavior->GetCKContext()->GetCurrentLevel();
    const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
    const CKBeObject *owner = behavior->GetOwner();
    return owner && scene && scene->IsObjectActive(owner);
}

bool HasReceivers(CKContext *context, CKAttributeType type) {
    return !Receivers(context, type).empty();
}

void ResetEndColor(CKBehavior *behavior) {
    // The input's own value, or the parameter it alone reads from; a source
    // shared with another input is left alone.
    CKParameterIn *input = behavior->GetInputParameter(kEndColor);
    // No input, or one fed by another input, ends the work here.
    if (!input || input->GetSharedSource())
        return;
    CKParameter *source = input->GetDirectSource() ? input->GetDirectSource() : input;
    float color[4] = {};
    // The size must match before four floats are copied out of the parameter's raw data.
    if (source->GetDataSize() != static_cast<int>(sizeof color))
        return;
    std::memcpy(color, source->GetReadDataPtr(), sizeof color);
    // A white silhouette on the white background would cast no shadow, and white is the
    // prototype's default. It is turned to black with its alpha kept; any other colour stays as
    // set.
    if (color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f) {
        color[0] = color[1] = color[2] = 0.0f;
        source->SetValue(color, sizeof color);
    }
}

} // namespace

int ShadowCasterV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR ShadowCasterV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateShadowCasterV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorShadowCasterV2Decl() {
    return MorvaneBlockDeclaration("ShadowCasterV2", "Projects a shadow of the target object.",
                                   kShadowCasterV2Guid, "Morvane/FX", CKCID_3DENTITY,
                                   CreateShadowCasterV2Proto);
}

CKERROR CreateShadowCasterV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ShadowCasterV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    // Declaration order fixes the indices used through the enumerations above.
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit On");
    proto->DeclareOutput("Exit Off");
    proto->DeclareInParameter("Light", CKPGUID_LIGHT);
    proto->DeclareInParameter("Soft Shadow", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("Shadow Intensity 0%=Very Dark 100%=Invisible", CKPGUID_PERCENTAGE, "20.0f");
    proto->DeclareInParameter("Texture UV Offset (%)", CKPGUID_2DVECTOR);
    proto->DeclareInParameter("Start Color", CKPGUID_COLOR, "255,255,255,255");
    proto->DeclareInParameter("End Color (mult by intensity)", CKPGUID_COLOR, "255,255,255,255");
    proto->DeclareLocalParameter(nullptr, CKPGUID_VOIDBUF);
    // A setting shares its numbering with the local parameters, so this one is number 1 and
    // "LastLight" after it is number 2.
    proto->DeclareSetting("Shadow Resolution Size", CKPGUID_INT, "256");
    proto->DeclareLocalParameter("LastLight", CKPGUID_LIGHT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ShadowCasterV2Behavior);
    proto->SetBehaviorCallbackFct(ShadowCasterV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// Returning CKBR_ACTIVATENEXTFRAME keeps the loop alive; it ends with "Off", an inactive script or
// a missing caster.
int ShadowCasterV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    auto *caster = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!caster) {
        const CKBehavior *script = behavior->GetOwnerScript();
        context->OutputToConsole(
            ("ShadowCaster2: No Target for script :" + std::string(script ? script->GetName() : "")).c_str(),
            true);
        return kEngineError;
    }
    // Tested before "On", so "Off" wins when both arrive in the same frame.
    if (behavior->IsInputActive(kOff) || !ScriptActiveInCurrentScene(behavior)) {
        behavior->ActivateInput(kOff, false);
        behavior->ActivateOutput(kExitOff);
        TearDown(behavior);
        return CKBR_OK;
    }
    // There is no return here: the first shadow can be drawn in the frame that switches the block
    // on.
    if (behavior->IsInputActive(kOn)) {
        behavior->ActivateInput(kOn, false);
        behavior->ActivateOutput(kExitOn);
        SetUp(behavior);
        ShowReceivers(context, g_GameOptions.GetDetailLevel() == kHighDetail);
    }
    // These conditions may change while the block runs, so it waits for the next frame rather than
    // stopping.
    if (g_GameOptions.GetDetailLevel() != kHighDetail || !GetSceneLink().IsSceneReady() || g_SceneNumber < 0)
        return CKBR_ACTIVATENEXTFRAME;
    // Read after SetUp, which may have just stored new ids.
    const ShadowState state = ReadState(behavior);
    CKCamera *camera = ShadowCamera(context, state);
    auto *light = CKCast<CKLight>(behavior->GetInputParameterObject(kLight), CKCID_LIGHT);
    if (!HasReceivers(context, state.receiver) || !camera || !light)
        return CKBR_ACTIVATENEXTFRAME;

    // Half the view's width per unit of depth: a field of view of 90 degrees gives the tangent of
    // 45, which is 1.
    const float slope = std::tan(camera->GetFov() / 2.0f);
    // Another light sees the caster from another side, so the radius built up for the old one is
    // dropped and FrameCaster measures anew. The record is written back at once because
    // FrameCaster reads it from the parameter.
    if (behavior->GetLocalParameterObject(kLastLight) != light) {
        behavior->SetLocalParameterObject(kLastLight, light);
        ShadowState reframed = state;
        reframed.radius = 0.0f;
        WriteState(behavior, reframed);
    }
    const ShadowLook look = ReadLook(behavior);
    if (CKRenderContext *rc = context->GetPlayerRenderContext())
        RenderShadowTexture(behavior, rc, caster, light, slope, look);
    // Comes after the texture pass, which is what moves the camera for this frame.
    ProjectOnReceivers(behavior, caster, look, slope);
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR ShadowCasterV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        // Ids stored in the record are not carried over: the block starts as if nothing had been
        // made.
        WriteState(behavior, ShadowState{});
        ResetEndColor(behavior);
        break;
    case CKM_BEHAVIORRESET:
        WriteState(behavior, ShadowState{});
        break;
    case CKM_BEHAVIORSETTINGSEDITED:
        // Takes effect at once if the texture exists; otherwise the new size is picked up at the
        // next "On".
        SizeTexture(behavior, ReadState(behavior));
        break;
    case CKM_BEHAVIORNEWSCENE: {
        const CKLevel *level = behaviorContext.Context->GetCurrentLevel();
        const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
        const CKBehavior *script = behavior->GetOwnerScript();
        // A script that stays active in the new scene keeps its objects and only takes the
        // channels off; PrepareReceiver puts them back on the receivers found in later frames.
        if (script && script->IsActiveInScene(scene)) {
            RemoveReceiverChannels(behaviorContext.Context,
                                   ShadowMaterial(behaviorContext.Context, ReadState(behavior)));
            break;
        }
        // The script has no part in the new scene, so its objects go as well.
        TearDown(behavior);
        break;
    }
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        TearDown(behavior);
        break;
    default:
        break;
    }
    return CK_OK;
}
