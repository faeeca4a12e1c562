// "ScreenMappingV2": draws a 3D object with texture coordinates taken from
// its screen position, so that it shows exactly the part of a background
// picture that lies behind it (masks that hide characters behind the pan).

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"
#include "engine/CKTexture.h"

#include <cstdio>

namespace {

// Replaces an entity's drawing with one that projects its vertices to the screen and takes texture
// coordinates from where they land. The behavior function installs ScreenMapInternal as the render
// callback and puts the chosen texture into the mesh's material. On each draw the callback works
// out the texture's screen origin from the crop and the pan's scroll, fills a vertex buffer and an
// index list, and draws them without fog. ScreenMappingV2CallBack takes the render callback off
// again when the block is detached, reset or not active in a new scene.
constexpr CKGUID kScreenMappingV2Guid{0x579a41fc, 0x34cd552f};
constexpr int kEngineError = 0xA008;
// Texture-stage state that the second stage's colour operation is read from.
constexpr int kStageColorOp = 40;

// In the order in which CreateScreenMappingV2Proto declares them, since the values serve as
// parameter indices.
enum Parameter { kCropX, kCropY, kTextureParameter };

// The format must hold exactly one %s, which name fills. Text beyond 511 characters is cut off.
void Console(CKContext *context, const char *format, const char *name) {
    char text[512];
    std::snprintf(text, sizeof text, format, name);
    context->OutputToConsole(text, true);
}

// A block without an owner script gets a fallback text, so the %s in Console is not handed a null
// pointer for it.
const char *ScriptName(const CKBehavior *behavior) {
    const CKBehavior *script = behavior->GetOwnerScript();
    return script ? script->GetName() : "";
}

// Where the texture's top-left corner lies on the screen, less half a pixel.
float ScreenOrigin(int crop, int sceneSize, int screenSize, float scroll) {
    const int half = (sceneSize - screenSize) / 2;
    // Half is subtracted and added back, so the result comes to crop - scroll - 0.5. With crop
    // 100, scene 1600, screen 800 and scroll 40: 100 - 400 + (400 - 40 - 0.5) = 59.5.
    return static_cast<float>(crop) - static_cast<float>(half) + (static_cast<float>(half) - scroll - 0.5f);
}

// The mesh's screen positions with colour and UVs in a draw buffer; false when
// a vertex lies outside the depth range (nothing is drawn then).
bool FillScreenVertices(CKRenderContext *renderContext, CK3dEntity *entity, CKMesh *mesh,
                        VxDrawPrimitiveData *data, float ox, float oy, const CKTexture *texture,
                        CKDWORD color) {
    // Asked once for the whole mesh, so that all its vertices follow the same rule.
    const bool playing = renderContext->GetCKContext()->IsPlaying();
    auto *positions = static_cast<float *>(data->positions);
    auto *colors = static_cast<CKDWORD *>(data->colors);
    auto *uvs = static_cast<float *>(data->texCoords);
    const float width = static_cast<float>(texture->GetWidth());
    const float height = static_cast<float>(texture->GetHeight());
    for (int i = 0; i < mesh->GetVertexCount(); ++i) {
        // The starting depth of -1 is outside the accepted range, so a vertex that Transform
        // leaves unwritten is rejected.
        VxVector local, screen(0.0f, 0.0f, -1.0f);
        mesh->GetVertexPosition(i, &local);
        renderContext->Transform(&screen, &local, entity);
        // One such vertex gives up the whole mesh. Vertices handled before it have already had
        // their stored coordinates updated.
        if (screen.z > 1.0f || screen.z < 0.0f)
            return false;
        // The mesh keeps the screen mapping as its own coordinates, so that a
        // paused engine draws the last one.
        if (playing)
            mesh->SetVertexTexCoord(i, (screen.x - ox) / width, (screen.y - oy) / height);
        // Positions take four floats per vertex. They are already in screen space, so the fourth
        // is simply 1.
        float *p = positions + 4 * i;
        p[0] = screen.x;
        p[1] = screen.y;
        p[2] = screen.z;
        p[3] = 1.0f;
        colors[i] = color;
        // Read back from the mesh rather than computed, so playing and paused draws share this
        // path. With an origin of 59.5 and a texture 256 wide, a vertex at x = 187.5 gets u = 128
        // / 256 = 0.5.
        mesh->GetVertexTexCoord(i, &uvs[2 * i], &uvs[2 * i + 1]);
    }
    return true;
}

// The faces as a list of indices; null when the mesh has more than a draw takes.
CKWORD *FillFaceIndices(CKRenderContext *renderContext, const CKMesh *mesh) {
    const int faces = mesh->GetFaceCount();
    // The upper limit allows 65536 * 3 = 196608 indices. An empty mesh also gives null, and the
    // caller then skips the draw.
    if (faces <= 0 || faces > 65536)
        return nullptr;
    CKWORD *indices = renderContext->GetDrawPrimitiveIndices(faces * 3);
    if (!indices)
        return nullptr;
    for (int f = 0; f < faces; ++f) {
        int a = 0, b = 0, c = 0;
        mesh->GetFaceVertexIndex(f, a, b, c);
        indices[3 * f] = static_cast<CKWORD>(a);
        indices[3 * f + 1] = static_cast<CKWORD>(b);
        indices[3 * f + 2] = static_cast<CKWORD>(c);
    }
    return indices;
}

void DrawWithoutFog(CKRenderContext *renderContext, CKMaterial *material, const CKWORD *indices,
                    int indexCount, VxDrawPrimitiveData *data) {
    // Fog would blend the picture toward the fog colour and make the mask stand out from the
    // background. It is switched back on afterwards only if it was on before.
    const bool fog = renderContext->GetState(CKRS_FOGENABLE) != 0;
    if (fog)
        renderContext->SetState(CKRS_FOGENABLE, 0);
    material->SetAsCurrent(renderContext, true, 0);
    // The last argument is the stage, counted from 0, so this writes to the second one.
    renderContext->SetTextureStageState(kStageColorOp, 0, 1);
    renderContext->DrawPrimitive(CKRST_DP_TRILIST, indices, indexCount, data);
    if (fog)
        renderContext->SetState(CKRS_FOGENABLE, 1);
}

} // namespace

// The argument is the block's plain pointer, so this callback has to come off the entity before
// the block is destroyed. It returns false when a needed object or the mesh is missing, and true
// from the texture check on, even if nothing gets drawn.
bool ScreenMapInternal(CKRenderContext *renderContext, CKRenderObject *object, void *argument) {
    auto *entity = CKCast<CK3dEntity>(object, CKCID_3DENTITY);
    auto *behavior = static_cast<CKBehavior *>(argument);
    if (!renderContext || !entity || !behavior)
        return false;
    int cropX = 0, cropY = 0;
    // Read on every draw, so a changed crop shows at once without running the block again.
    behavior->GetInputParameterValue(kCropX, &cropX);
    behavior->GetInputParameterValue(kCropY, &cropY);
    CKMesh *mesh = entity->GetCurrentMesh();
    if (!mesh)
        return false;
    // The material of face 0 stands for the whole mesh; those of other faces are not used.
    CKMaterial *material = mesh->GetFaceMaterial(0);
    CKTexture *texture = material ? material->GetTexture() : nullptr;
    // Without a texture to map (or a picture in it) there is nothing to draw:
    // reported as a texture of no size.
    if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) {
        Assert("ScreenMapInternal : Incoming crash. Is the texture OK? for entity:'%s'", entity->GetName());
        return true;
    }
    const int vertexCount = mesh->GetVertexCount();
    // Sized by the vertex count, which FillScreenVertices then writes in full, so the mesh must
    // not change in between.
    VxDrawPrimitiveData *data = renderContext->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, vertexCount);
    if (!data)
        return true;
    const VxColor &emissive = material->GetEmissive();
    // One colour for all vertices: the emissive part gives the tint without any lighting, and the
    // diffuse alpha gives the opacity.
    const CKDWORD color = VxColor(emissive.r, emissive.g, emissive.b, material->GetDiffuse().a).GetRGBA();
    // The scroll is read at each draw, so the mapping follows the pan as it moves.
    const float ox = ScreenOrigin(cropX, g_PanManager.GetPanWidth(), kScreenWidth, g_PanManager.GetScrollX());
    const float oy =
        ScreenOrigin(cropY, g_PanManager.GetPanHeight(), kScreenHeight, g_PanManager.GetScrollY());
    if (!FillScreenVertices(renderContext, entity, mesh, data, ox, oy, texture, color))
        return true;
    const CKWORD *indices = FillFaceIndices(renderContext, mesh);
    if (indices)
        DrawWithoutFog(renderContext, material, indices, mesh->GetFaceCount() * 3, data);
    return true;
}

int ScreenMappingV2Behavior(const CKBehaviorContext &behaviorContext);
CKERROR ScreenMappingV2CallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreateScreenMappingV2Proto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorScreenMappingV2Decl() {
    return MorvaneBlockDeclaration("ScreenMappingV2", "Maps an Object according to the screen.",
                                   kScreenMappingV2Guid, "Morvane/Utils", CKCID_3DENTITY,
                                   CreateScreenMappingV2Proto);
}

CKERROR CreateScreenMappingV2Proto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("ScreenMappingV2");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("Crop X", CKPGUID_INT, "0");
    proto->DeclareInParameter("Crop Y", CKPGUID_INT, "0");
    proto->DeclareInParameter("Texture", CKPGUID_TEXTURE);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(ScreenMappingV2Behavior);
    // Registered for all messages; the switch in ScreenMappingV2CallBack picks out the few that
    // matter.
    proto->SetBehaviorCallbackFct(ScreenMappingV2CallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int ScreenMappingV2Behavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    behavior->ActivateInput(0, false);
    behavior->ActivateOutput(0);
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target) {
        behaviorContext.Context->OutputToConsole("ScreenMapping: no entity", true);
        return kEngineError;
    }
    // Installed before the texture and mesh are checked, so after either error below the entity is
    // still drawn by the callback, with whatever texture its material has.
    target->SetRenderCallBack(ScreenMapInternal, behavior);
    auto *texture = CKCast<CKTexture>(behavior->GetInputParameterObject(kTextureParameter), CKCID_TEXTURE);
    if (!texture) {
        Console(behaviorContext.Context, "ScreenMapping: no texture in script '%s'", ScriptName(behavior));
        return kEngineError;
    }
    CKMesh *mesh = target->GetCurrentMesh();
    if (!mesh) {
        Console(behaviorContext.Context, "ScreenMapping: no mesh on object '%s'", target->GetName());
        return kEngineError;
    }
    // ScreenMapInternal finds the texture through this same material. Other meshes that use the
    // material change with it.
    if (CKMaterial *material = mesh->GetFaceMaterial(0))
        material->SetTexture(texture);
    return CKBR_OK;
}

CKERROR ScreenMappingV2CallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    auto *target = CKCast<CK3dEntity>(behavior->GetTarget(), CKCID_3DENTITY);
    if (!target)
        return CK_OK;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
        target->RemoveRenderCallBack();
        break;
    case CKM_BEHAVIORNEWSCENE: {
        const CKLevel *level = behaviorContext.Context->GetCurrentLevel();
        const CKScene *scene = level ? level->GetCurrentScene() : nullptr;
        // Only a block that is not active in the scene now current lets go of its entity; one that
        // still is keeps its mapping.
        if (!behavior->IsActiveInScene(scene))
            target->RemoveRenderCallBack();
        break;
    }
    default:
        break;
    }
    return CK_OK;
}
