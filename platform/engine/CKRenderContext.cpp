/*
 * Turns drawing requests into triangles for the software rasterizer held in m_Buffer and steers
 * each frame from clearing to showing it. Render holds deleted objects, rebuilds the projection
 * and clears, then runs the pre-render callbacks, the 2D and 3D passes and the post-sprite
 * callbacks before the front buffer goes to the window. DrawPrimitive and DrawEntity2D both end in
 * screen vertices plus a VxRasterState, passed to DrawTriangles and then to Record; the first
 * builds its state from the shared render states, the second from the entity or its material.
 * Textures, the background material and the window are held by id and looked up at each use. While
 * a texture is the render target, nothing is presented or shown.
 */
#include "engine/CKRenderContext.h"

#include "engine/CK2dEntity.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "os/Files.h"
#include "os/Text.h"
#include "os/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CK_REGISTER_CLASS(CKRenderContext, CKCID_RENDERCONTEXT, CKCID_OBJECT, "Render Context");

// The buffer size and the view rectangle have to agree, since the view rectangle becomes the clip
// of later draws.
CKRenderContext::CKRenderContext(CKContext *context) : CKObject(context), m_Buffer(800, 600) {
    m_ViewRect = VxRect(0, 0, 800, 600);
    m_Buffer.Present();
    // The other states keep the zero the array starts with, so blending, alpha test, stencil and
    // fog begin switched off. The ones set here need another start value: source factor one with
    // destination factor zero, for instance, simply replaces the pixel if blending is turned on
    // without choosing factors.
    m_States[CKRS_ZENABLE] = 1;
    m_States[CKRS_ZWRITEENABLE] = 1;
    m_States[CKRS_SRCBLEND] = kBlendOne;
    m_States[CKRS_DESTBLEND] = kBlendZero;
    m_States[CKRS_CULLMODE] = kCullCounterClockwise;
    m_States[CKRS_ZFUNC] = kCompareLessEqual;
    m_States[CKRS_ALPHAFUNC] = kCompareAlways;
    m_States[CKRS_STENCILFAIL] = kStencilKeep;
    m_States[CKRS_STENCILZFAIL] = kStencilKeep;
    m_States[CKRS_STENCILPASS] = kStencilKeep;
    m_States[CKRS_STENCILFUNC] = kCompareAlways;
    m_States[CKRS_STENCILMASK] = 0xFFFFFFFFu;
    m_States[CKRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_Primitive = {};
}

CKRenderContext::~CKRenderContext() = default;

// ---- Callbacks ------------------------------------------------------------------

bool CKRenderContext::AddCallback(std::vector<Callback> &list, CK_RENDERCALLBACK function, void *argument,
                                  bool temporary) {
    // RunCallbacks calls each entry without a null check, so a null function is kept out here.
    if (!function)
        return false;
    // The pair of function and argument is the identity of an entry: one function may be listed
    // several times with different arguments. A repeat is refused even when its temporary flag
    // differs, and the first flag stays.
    for (const Callback &c : list)
        if (c.function == function && c.argument == argument)
            return false;
    list.push_back({function, argument, temporary});
    return true;
}

bool CKRenderContext::RemoveCallback(std::vector<Callback> &list, CK_RENDERCALLBACK function,
                                     void *argument) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const Callback &c) {
        return c.function == function && c.argument == argument;
    });
    if (it == list.end())
        return false;
    // Erasing keeps the order of the remaining entries, which is the order they are called in.
    list.erase(it);
    return true;
}

void CKRenderContext::RunCallbacks(std::vector<Callback> &list) {
    // Callbacks may add or remove callbacks: run over a copy, skipping any
    // that were removed meanwhile.
    const std::vector<Callback> snapshot = list;
    // A callback added during the run is not in the copy, so it first runs the next time this list
    // does.
    for (const Callback &c : snapshot) {
        const auto live = std::find_if(list.begin(), list.end(), [&](const Callback &l) {
            return l.function == c.function && l.argument == c.argument;
        });
        if (live == list.end())
            continue;
        // The entry goes before its function is called. A temporary callback can then add itself
        // again for the next frame, which AddCallback would refuse as a duplicate if the old entry
        // were still listed. The iterator is not used after the call, as the callback may change
        // the list; c belongs to the copy and stays valid.
        if (live->temporary)
            list.erase(live);
        c.function(this, c.argument);
    }
}

bool CKRenderContext::AddPreRenderCallBack(CK_RENDERCALLBACK function, void *argument, bool temporary) {
    return AddCallback(m_PreRender, function, argument, temporary);
}

bool CKRenderContext::RemovePreRenderCallBack(CK_RENDERCALLBACK function, void *argument) {
    return RemoveCallback(m_PreRender, function, argument);
}

bool CKRenderContext::AddPostSpriteRenderCallBack(CK_RENDERCALLBACK function, void *argument,
                                                  bool temporary) {
    return AddCallback(m_PostSprite, function, argument, temporary);
}

bool CKRenderContext::RemovePostSpriteRenderCallBack(CK_RENDERCALLBACK function, void *argument) {
    return RemoveCallback(m_PostSprite, function, argument);
}

// ---- States ---------------------------------------------------------------------

CKDWORD CKRenderContext::GetState(int state) const {
    // An index outside 0..255 reads as 0, the same answer as for a state that is off or was never
    // set.
    if (state < 0 || state >= CKRS_COUNT)
        return 0;
    return m_States[state];
}

bool CKRenderContext::SetState(int state, CKDWORD value) {
    if (state < 0 || state >= CKRS_COUNT)
        return false;
    m_States[state] = value;
    return true;
}

CKDWORD CKRenderContext::GetTextureStageState(int state, int stage) const {
    // The key is stage first, then state, the reverse of the parameter order. The lookup uses find
    // so that reading an unset state returns 0 without adding an entry.
    const auto it = m_StageStates.find({stage, state});
    return it == m_StageStates.end() ? 0 : it->second;
}

bool CKRenderContext::SetTextureStageState(int state, CKDWORD value, int stage) {
    // Accepts stages 0 to 7 and states 0 to 255. The value is stored for GetTextureStageState;
    // CurrentState does not take anything from this map, so sampling follows SetTextureFilters,
    // SetTextureBlend and SetTextureAddress instead.
    if (stage < 0 || stage >= 8 || state < 0 || state >= 256)
        return false;
    m_StageStates[{stage, state}] = value;
    return true;
}

void CKRenderContext::SetTexture(CKTexture *texture, int stage) {
    // One texture is kept, that of stage 0; calls for other stages change nothing. The id is
    // stored in place of the pointer, so each draw looks the texture up anew.
    if (stage == 0)
        m_Texture = texture ? texture->GetID() : 0;
}

CKTexture *CKRenderContext::GetTexture() const {
    return CKCast<CKTexture>(m_Context->GetObject(m_Texture), CKCID_TEXTURE);
}

void CKRenderContext::SetTextureFilters(int minFilter, int magFilter) {
    m_MinFilter = minFilter;
    m_MagFilter = magFilter;
}

bool CKRenderContext::SetCurrentMaterial(CKMaterial *material, bool lit) {
    // Without a material only the texture is dropped. Blending, depth and the other states stay as
    // the last material or SetState call left them.
    if (!material) {
        SetTexture(nullptr);
        return true;
    }
    return material->SetAsCurrent(this, lit);
}

VxRasterRect CKRenderContext::ViewClip() const {
    // Rounding both edges up keeps the pixels whose whole-number coordinate lies in the rectangle,
    // with right and bottom exclusive: edges 10.3 and 20.3 become 11 and 21, so columns 11 to 20
    // are drawn. The clamp comes first because converting a float beyond the range of int is
    // undefined.
    const auto edge = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1.0e6f, 1.0e6f))); };
    return {edge(m_ViewRect.left), edge(m_ViewRect.top), edge(m_ViewRect.right), edge(m_ViewRect.bottom)};
}

// Gathers the render states, the sampling settings and the view clip into the form the rasterizer
// takes. Fog is not filled in, since it depends on the depth of what is drawn; DrawPrimitive adds
// it afterwards.
VxRasterState CKRenderContext::CurrentState(VxRasterTexture texture) const {
    VxRasterState s;
    s.alphaBlend = m_States[CKRS_ALPHABLENDENABLE] != 0;
    s.srcBlend = static_cast<int>(m_States[CKRS_SRCBLEND]);
    s.dstBlend = static_cast<int>(m_States[CKRS_DESTBLEND]);
    s.alphaTest = m_States[CKRS_ALPHATESTENABLE] != 0;
    s.alphaFunc = static_cast<int>(m_States[CKRS_ALPHAFUNC]);
    // Reference values are cut to their low 8 bits: 0x1FF is used as 0xFF.
    s.alphaRef = static_cast<int>(m_States[CKRS_ALPHAREF] & 255u);
    s.zEnable = m_States[CKRS_ZENABLE] != 0;
    s.zFunc = static_cast<int>(m_States[CKRS_ZFUNC]);
    s.zWrite = m_States[CKRS_ZWRITEENABLE] != 0;
    s.cullMode = static_cast<int>(m_States[CKRS_CULLMODE]);
    s.textureBlend = m_TextureBlend;
    s.addressMode = m_Address;
    s.minFilter = m_MinFilter;
    s.magFilter = m_MagFilter;
    s.texture = texture;
    // The stencil test needs both the render state and a driver that reports stencil bits; with 0
    // bits it stays off whatever the state says.
    s.stencilEnable = m_States[CKRS_STENCILENABLE] != 0 && GetStencilBits() > 0;
    s.stencilFail = static_cast<int>(m_States[CKRS_STENCILFAIL]);
    s.stencilZFail = static_cast<int>(m_States[CKRS_STENCILZFAIL]);
    s.stencilPass = static_cast<int>(m_States[CKRS_STENCILPASS]);
    s.stencilFunc = static_cast<int>(m_States[CKRS_STENCILFUNC]);
    s.stencilRef = static_cast<int>(m_States[CKRS_STENCILREF] & 255u);
    s.stencilMask = m_States[CKRS_STENCILMASK];
    s.stencilWriteMask = m_States[CKRS_STENCILWRITEMASK];
    s.clip = ViewClip();
    return s;
}

// ---- Rectangles -------------------------------------------------------------------

bool CKRenderContext::Resize(int width, int height) {
    // A refused size leaves the buffers and the view rectangle as they were.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return false;
    m_Buffer.Resize(width, height);
    // The front buffer has to take the new size at once, because DumpToMemory walks it with the
    // width and height of the back buffer.
    m_Buffer.Present();
    m_ViewRect = VxRect(0, 0, static_cast<float>(width), static_cast<float>(height));
    return true;
}

void CKRenderContext::SetViewRect(const VxRect &rect) {
    m_ViewRect = rect;
}

void CKRenderContext::GetWindowRect(VxRect &rect, bool screenRelative) const {
    (void)screenRelative; // the window is its own screen: both are the same
    rect = VxRect(static_cast<float>(m_WindowX), static_cast<float>(m_WindowY),
                  static_cast<float>(m_WindowX + GetWidth()), static_cast<float>(m_WindowY + GetHeight()));
}

void CKRenderContext::SetWindowPosition(int x, int y) {
    m_WindowX = x;
    m_WindowY = y;
}

void CKRenderContext::ScreenToClient(float &x, float &y) const {
    // With the window at (100, 50), the screen point (130, 70) becomes (30, 20). Both coordinates
    // are changed in place.
    x -= static_cast<float>(m_WindowX);
    y -= static_cast<float>(m_WindowY);
}

bool CKRenderContext::CanRenderToTexture() const {
    const CKRenderManager *manager = m_Context->GetRenderManager();
    const VxDriverDesc *desc =
        manager ? manager->GetRenderDriverDescription(manager->GetCurrentDriver()) : nullptr;
    return desc && desc->canRenderToTexture;
}

int CKRenderContext::GetStencilBits() const {
    const CKRenderManager *manager = m_Context->GetRenderManager();
    const VxDriverDesc *desc =
        manager ? manager->GetRenderDriverDescription(manager->GetCurrentDriver()) : nullptr;
    // No manager or no driver description counts as 0 bits, which turns stencil off in both
    // CurrentState and Clear.
    return desc ? desc->stencilBits : 0;
}

// ---- Frame --------------------------------------------------------------------------

CKMaterial *CKRenderContext::BackgroundMaterial() const {
    return CKCast<CKMaterial>(m_Context->GetObject(m_Background), CKCID_MATERIAL);
}

CKMaterial *CKRenderContext::GetBackgroundMaterial() {
    if (CKMaterial *material = BackgroundMaterial())
        return material;
    // Dynamic: an engine reset takes it away with the other dynamic objects,
    // and the next call makes a new one.
    auto *material = CKCast<CKMaterial>(
        m_Context->CreateObject(CKCID_MATERIAL, "Background Material", CK_OBJECTCREATION_DYNAMIC),
        CKCID_MATERIAL);
    if (!material)
        return nullptr;
    material->ModifyObjectFlags(CK_OBJECT_NOTTOBESAVED, 0);
    // Starting from the stored clear colour keeps the cleared colour the same when the material
    // comes into being, as GetClearColor reads the material from then on.
    material->SetDiffuse(VxColor(m_ClearColor));
    m_Background = material->GetID();
    return material;
}

void CKRenderContext::SetClearColor(CKDWORD argb) {
    // The colour is stored even when the material exists: it is what GetClearColor falls back to,
    // and what a new material starts from, once the present one is gone.
    m_ClearColor = argb;
    if (CKMaterial *material = BackgroundMaterial())
        material->SetDiffuse(VxColor(argb));
}

CKDWORD CKRenderContext::GetClearColor() const {
    const CKMaterial *material = BackgroundMaterial();
    return material ? material->GetDiffuse().GetRGBA() : m_ClearColor;
}

CKERROR CKRenderContext::Clear(CKDWORD options, CKDWORD stencil) {
    if (options == 0)
        options = m_RenderOptions;
    // The rectangle is a local that outlives the call it is passed to. A null pointer stands for
    // the whole buffer, so without CK_RENDER_CLEARVIEWPORT the area outside the view is cleared
    // too.
    VxRasterRect view = ViewClip();
    const VxRasterRect *rect = (options & CK_RENDER_CLEARVIEWPORT) ? &view : nullptr;
    // Depth is cleared to 1, the back plane, so that with the default less-or-equal test anything
    // in front passes. The stencil value is cut to 8 bits.
    m_Buffer.Clear(
        rect, (options & CK_RENDER_CLEARBACK) != 0, GetClearColor(), (options & CK_RENDER_CLEARZ) != 0, 1.0f,
        (options & CK_RENDER_CLEARSTENCIL) != 0 && GetStencilBits() > 0, static_cast<std::uint8_t>(stencil));
    return CK_OK;
}

CKERROR CKRenderContext::Render(CKDWORD options) {
    // Zero means the current options, so a frame with no option at all cannot be asked for this
    // way. The default 0x2B3 is 0x200 + 0x80 + 0x20 + 0x10 + 0x2 + 0x1: wait for the blank,
    // present, clear colour and depth, and draw both sprite groups; the stencil clear is not among
    // them.
    if (options == 0)
        options = m_RenderOptions;
    const bool drawScene = (options & CK_RENDER_SKIPDRAWSCENE) == 0;
    // Callbacks may destroy objects the drawing passes still point to. The hold lasts until after
    // the post-sprite callbacks, the last step that can do so, and must be paired with the release
    // below.
    m_Context->HoldDeletedObjects();
    m_UsedStencilBits = 0;
    UpdateProjection();
    if (drawScene)
        Clear(options);
    // Both callback lists run even with CK_RENDER_SKIPDRAWSCENE, which leaves out only the clear
    // and the drawing between them.
    RunCallbacks(m_PreRender);
    if (drawScene) {
        if (options & CK_RENDER_BACKGROUNDSPRITES)
            Draw2DEntities(true);
        if (!(options & CK_RENDER_SKIP3D))
            Draw3DScene();
        if (options & CK_RENDER_FOREGROUNDSPRITES)
            Draw2DEntities(false);
    }
    RunCallbacks(m_PostSprite);
    m_Context->ReleaseDeletedObjects();
    // A texture target keeps what is drawn until it is set back.
    if ((options & CK_RENDER_DOBACKTOFRONT) && !m_Target)
        m_Buffer.Present();
    if (!m_Target)
        ShowFront(options);
    // Counted last, so callbacks of the very first frame still read 0 from GetFrameCount.
    ++m_Frames;
    return CK_OK;
}

CKERROR CKRenderContext::BackToFront() {
    // A texture target keeps what is drawn until it is set back.
    if (m_Target)
        return CK_OK;
    m_Buffer.Present();
    // There are no per-frame options here, so the current render options decide whether to wait
    // for the vertical blank.
    ShowFront(m_RenderOptions);
    return CK_OK;
}

void CKRenderContext::SetWindow(os::Window *window) {
    m_Window = window ? window->Id() : 0;
}

os::Window *CKRenderContext::GetWindow() const {
    return os::WindowFromId(m_Window);
}

void CKRenderContext::ShowFront(CKDWORD options) const {
    const VxImage &front = m_Buffer.Front();
    // The window is looked up at each showing, and one that no longer exists is passed over, as is
    // an empty front buffer.
    if (os::Window *window = GetWindow(); window && !front.IsEmpty())
        window->Present(front.pixels, front.width, front.height, (options & CK_RENDER_WAITVBL) != 0);
}

// ---- Drawing -----------------------------------------------------------------------

VxDrawPrimitiveData *CKRenderContext::GetDrawPrimitiveStructure(CKDWORD flags, int vertexCount) {
    // There is one structure and one set of buffers per context: the pointer handed out is good
    // until the next call, which refills them. The upper limit is what 16-bit indices can reach, 0
    // to 65535.
    if (vertexCount <= 0 || vertexCount > 65536)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(vertexCount);
    // Screen-space positions take 4 floats, a stride of 16 bytes; world-space ones take 3, a
    // stride of 12.
    const int positionFloats = (flags & CKRST_VF_SCREENSPACE) ? 4 : 3;
    // Positions start at zero, 1/w included, so the caller has to fill them in. Colours start
    // white and texture coordinates at (0, 0), and both arrays are provided whatever the format
    // flags say.
    m_Positions.assign(n * static_cast<std::size_t>(positionFloats), 0.0f);
    m_Colors.assign(n, 0xFFFFFFFFu);
    m_TexCoords.assign(n * 2, 0.0f);
    m_Primitive = {};
    m_Primitive.vertexCount = vertexCount;
    m_Primitive.flags = flags;
    m_Primitive.positions = m_Positions.data();
    m_Primitive.positionStride = positionFloats * static_cast<int>(sizeof(float));
    m_Primitive.colors = m_Colors.data();
    m_Primitive.colorStride = sizeof(CKDWORD);
    m_Primitive.texCoords = m_TexCoords.data();
    m_Primitive.texCoordStride = 2 * sizeof(float);
    return &m_Primitive;
}

CKWORD *CKRenderContext::GetDrawPrimitiveIndices(int count) {
    // The limit is enough for 65536 separate triangles. As with the vertex structure, the next
    // call reuses the array.
    if (count <= 0 || count > 3 * 65536)
        return nullptr;
    m_Indices.assign(static_cast<std::size_t>(count), 0);
    return m_Indices.data();
}

bool CKRenderContext::DrawPrimitive(int type, const CKWORD *indices, int indexCount,
                                    const VxDrawPrimitiveData *data) {
    // All arguments are checked before anything is drawn. At least one vertex is required, which
    // the division by the vertex count further down also relies on.
    if (!data || data->vertexCount <= 0 || data->vertexCount > 65536 || !data->positions)
        return false;
    if (type != CKRST_DP_TRILIST && type != CKRST_DP_TRISTRIP && type != CKRST_DP_TRIFAN)
        return false;
    // The index count matters only when there are indices; with a null pointer it is ignored.
    if (indices && (indexCount <= 0 || indexCount > 3 * 65536))
        return false;
    const bool screen = (data->flags & CKRST_VF_SCREENSPACE) != 0;
    // World-space vertices are projected into m_Scratch here, while screen-space ones are copied
    // into it below. The colour and texture coordinate loop then serves both, and needs one
    // scratch entry per vertex.
    if (!screen && !TransformVertices(*data))
        return false;
    if (screen) {
        // A stride of 0 means tightly packed data, here 16 bytes for x, y, z and 1/w.
        const int positionStride = data->positionStride > 0 ? data->positionStride : 4 * sizeof(float);
        m_Scratch.resize(static_cast<std::size_t>(data->vertexCount));
        for (int i = 0; i < data->vertexCount; ++i) {
            VxScreenVertex &v = m_Scratch[static_cast<std::size_t>(i)];
            float p[4];
            // The positions may be the caller's own buffer with any stride, so they are copied
            // bytewise, which does not depend on alignment.
            std::memcpy(p,
                        static_cast<const std::uint8_t *>(data->positions) + std::size_t(i) * positionStride,
                        sizeof p);
            v.x = p[0];
            v.y = p[1];
            v.z = p[2];
            v.rhw = p[3];
        }
    }
    const int colorStride = data->colorStride > 0 ? data->colorStride : sizeof(CKDWORD);
    const int uvStride = data->texCoordStride > 0 ? data->texCoordStride : 2 * sizeof(float);
    for (int i = 0; i < data->vertexCount; ++i) {
        VxScreenVertex &v = m_Scratch[static_cast<std::size_t>(i)];
        // The scratch array is reused between calls, so colour and texture coordinates are written
        // for every vertex, even when the caller gives none.
        v.color = 0xFFFFFFFFu;
        if (data->colors)
            std::memcpy(&v.color,
                        static_cast<const std::uint8_t *>(data->colors) + std::size_t(i) * colorStride,
                        sizeof v.color);
        v.u = v.v = 0.0f;
        if (data->texCoords) {
            float uv[2];
            std::memcpy(uv, static_cast<const std::uint8_t *>(data->texCoords) + std::size_t(i) * uvStride,
                        sizeof uv);
            v.u = uv[0];
            v.v = uv[1];
        }
    }
    CKTexture *texture = GetTexture();
    // An empty texture view makes the primitive untextured.
    VxRasterState state = CurrentState(texture ? texture->RasterView() : VxRasterTexture{});
    // One fog amount for the call, at the vertices' mean depth.
    float depthSum = 0.0f;
    for (const VxScreenVertex &v : m_Scratch)
        depthSum += v.z;
    // Depths of 0.2, 0.4 and 0.9 give the fog at 0.5 for the whole call, so a large primitive
    // reaching far into the scene is fogged evenly.
    state.fog = FogAtDepth(depthSum / static_cast<float>(m_Scratch.size()));
    // An empty span tells the rasterizer to take the vertices in order.
    const std::span<const CKWORD> indexSpan =
        indices ? std::span<const CKWORD>(indices, static_cast<std::size_t>(indexCount))
                : std::span<const CKWORD>();
    m_Buffer.DrawTriangles(state, type, m_Scratch, indexSpan);
    Record(CKDrawCall::kPrimitive, 0, texture ? texture->GetID() : 0, type, m_Scratch.data(),
           static_cast<int>(m_Scratch.size()), indices, indices ? indexCount : 0, state);
    return true;
}

void CKRenderContext::Record(CKDrawCall::Kind kind, CK_ID object, CK_ID texture, int type,
                             const VxScreenVertex *vertices, int vertexCount, const CKWORD *indices,
                             int indexCount, const VxRasterState &state) {
    if (!m_Record)
        return;
    CKDrawCall call;
    call.kind = kind;
    call.object = object;
    call.texture = texture;
    call.primitiveType = type;
    // Vertices and indices are copied, because the callers' arrays are scratch buffers or locals
    // that do not outlast the draw.
    call.vertices.assign(vertices, vertices + vertexCount);
    if (indices)
        call.indices.assign(indices, indices + indexCount);
    call.state = state;
    // The view refers to pixels owned elsewhere, which the recorded call could outlive; the
    // texture id kept above still tells which texture was used.
    call.state.texture = {};
    m_DrawCalls.push_back(std::move(call));
}

bool CKRenderContext::DrawEntity2D(CK2dEntity *entity) {
    if (!entity || !entity->IsVisible())
        return false;
    const VxRect &r = entity->m_Rect;
    if (r.IsEmpty())
        return false;
    VxRasterTexture view;
    CK_ID textureId = 0;
    std::uint32_t color = 0xFFFFFFFFu;
    // Starts from a default state and not from CurrentState, so what callbacks or materials set
    // through SetState does not leak into sprites.
    VxRasterState state;
    state.cullMode = 1;
    state.textureBlend = kTextureBlendModulateAlpha;
    state.addressMode = kAddressClamp;
    state.minFilter = state.magFilter = entity->m_Filter;
    state.alphaBlend = entity->m_Blend;
    state.srcBlend = entity->m_SrcBlend;
    state.dstBlend = entity->m_DstBlend;
    state.alphaTest = entity->m_AlphaTest;
    state.alphaRef = entity->m_AlphaRef;
    state.alphaFunc = entity->m_AlphaFunc;
    CKDrawCall::Kind kind = CKDrawCall::kEntity2D;
    // A sprite draws its own picture, and a material it may have is not looked at. Its recorded
    // texture id stays 0, as the object id already identifies the picture.
    if (auto *sprite = CKCast<CKSprite>(entity, CKCID_SPRITE)) {
        kind = CKDrawCall::kSprite;
        view = sprite->RasterView();
        if (!view.pixels)
            return false;
        if (entity->m_UseModulate)
            color = entity->m_Modulate.GetRGBA();
    } else if (CKMaterial *material = entity->GetMaterial()) {
        // The material's blending, alpha test and filters replace the entity's own settings from
        // above. Without a texture, the quad is filled with the diffuse colour.
        color = material->GetDiffuse().GetRGBA();
        if (CKTexture *texture = material->GetTexture()) {
            view = texture->RasterView();
            textureId = texture->GetID();
        }
        state.textureBlend = material->GetTextureBlendMode();
        state.alphaBlend = material->AlphaBlendEnabled();
        state.srcBlend = material->GetSourceBlend();
        state.dstBlend = material->GetDestBlend();
        state.alphaTest = material->AlphaTestEnabled();
        state.alphaRef = material->GetAlphaRef();
        state.alphaFunc = material->GetAlphaFunc();
        state.minFilter = material->GetTextureMinMode();
        state.magFilter = material->GetTextureMagMode();
    } else {
        // A frame without picture or material only takes space (and clicks).
        return false;
    }
    state.texture = view;
    // Background pictures lie behind every 3D object, at the back plane;
    // the others in front of them all, at the front plane.
    state.fog = FogAtDepth(entity->IsBackground() ? 1.0f : 0.0f);
    // The clip is the view rectangle or the whole buffer, so an entity not clipped to the view may
    // draw in the margins around it.
    state.clip = entity->m_ClipToView ? ViewClip() : VxRasterRect{0, 0, GetWidth(), GetHeight()};
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    // The source rectangle is in texels and is turned into fractions of the picture: a left edge
    // of 32 in a picture 128 wide gives 0.25. The pixel check also avoids dividing by the size of
    // an empty view.
    if (entity->m_HasSource && view.pixels) {
        u0 = entity->m_Source.left / static_cast<float>(view.width);
        u1 = entity->m_Source.right / static_cast<float>(view.width);
        v0 = entity->m_Source.top / static_cast<float>(view.height);
        v1 = entity->m_Source.bottom / static_cast<float>(view.height);
    }
    // Shifted by half a pixel so that a picture drawn at its own size maps each
    // texel onto one pixel.
    const float l = r.left - 0.5f, t = r.top - 0.5f, rr = r.right - 0.5f, b = r.bottom - 0.5f;
    // Corners go bottom left, top left, bottom right, top right, the order a strip needs to cover
    // the rectangle with two triangles. Every corner has depth 0 and 1/w of 1, even for background
    // entities; their place behind the scene comes from the order of the passes in Render.
    const VxScreenVertex quad[4] = {{l, b, 0, 1, color, u0, v1},
                                    {l, t, 0, 1, color, u0, v0},
                                    {rr, b, 0, 1, color, u1, v1},
                                    {rr, t, 0, 1, color, u1, v0}};
    m_Buffer.DrawTriangles(state, kPrimitiveTriangleStrip, quad, {});
    Record(kind, entity->GetID(), textureId, kPrimitiveTriangleStrip, quad, 4, nullptr, 0, state);
    return true;
}

namespace {

// Every 2D entity of the context in drawing order: by z order, then by
// creation (later ones on top).
std::vector<CK2dEntity *> EntitiesInDrawOrder(CKContext *context) {
    std::vector<CK2dEntity *> list;
    for (CKObject *o : context->GetObjectListByType(CKCID_2DENTITY, true))
        if (auto *e = CKCast<CK2dEntity>(o, CKCID_2DENTITY))
            list.push_back(e);
    // Ids break ties between equal z orders, so the result does not depend on the order in which
    // the context lists its objects.
    std::stable_sort(list.begin(), list.end(), [](const CK2dEntity *a, const CK2dEntity *b) {
        if (a->GetZOrder() != b->GetZOrder())
            return a->GetZOrder() < b->GetZOrder();
        return a->GetID() < b->GetID();
    });
    return list;
}

} // namespace

void CKRenderContext::Draw2DEntities(bool background) {
    // A render callback may destroy entities still on the list: they keep
    // their memory for the frame and are skipped.
    for (CK2dEntity *e : EntitiesInDrawOrder(m_Context))
        if (!e->IsToBeDeleted() && e->IsBackground() == background && e->IsVisible())
            e->Render(this);
}

CK2dEntity *CKRenderContext::Pick2D(float x, float y) const {
    const std::vector<CK2dEntity *> order = EntitiesInDrawOrder(m_Context);
    // Walks the drawing order backwards, foreground group first, so the first hit is the entity
    // drawn last at that point. With z orders 1, 5 and 5 in one group, the later of the two fives
    // is tried first.
    for (bool background : {false, true})
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            CK2dEntity *e = *it;
            if (e->IsBackground() == background && e->IsVisible() && e->IsPickable() &&
                e->GetRect().IsInside(Vx2DVector(x, y)))
                return e;
        }
    return nullptr;
}

// ---- Frame buffer -------------------------------------------------------------------

int CKRenderContext::DumpToMemory(const VxRect *rect, int buffer, std::vector<std::uint32_t> &out, int *width,
                                  int *height) const {
    const int w = GetWidth(), h = GetHeight();
    int l = 0, t = 0, r = w, b = h;
    if (rect) {
        // Edges lose their fraction before they are limited to the buffer. In an 800 x 600 buffer,
        // the rectangle (-5, 10.7, 900, 50) becomes (0, 10, 800, 50): 800 x 40 pixels, 128000
        // bytes.
        l = std::clamp(static_cast<int>(rect->left), 0, w);
        t = std::clamp(static_cast<int>(rect->top), 0, h);
        r = std::clamp(static_cast<int>(rect->right), 0, w);
        b = std::clamp(static_cast<int>(rect->bottom), 0, h);
    }
    // The output and the sizes are set before the empty case returns, so a caller never sees old
    // pixels. A reversed rectangle gives a size of 0, not a negative one.
    out.clear();
    if (width)
        *width = std::max(0, r - l);
    if (height)
        *height = std::max(0, b - t);
    if (r <= l || b <= t)
        return 0;
    // Any buffer number other than the front buffer's reads the back buffer. Both are stepped
    // through with the back buffer's width as the row length.
    const std::uint32_t *source =
        buffer == VXBUFFER_FRONTBUFFER ? m_Buffer.Front().pixels.data() : m_Buffer.Pixels();
    out.reserve(static_cast<std::size_t>(r - l) * (b - t));
    for (int y = t; y < b; ++y) {
        const std::uint32_t *row = source + static_cast<std::size_t>(y) * w;
        out.insert(out.end(), row + l, row + r);
    }
    // The result is in bytes, four per pixel; a buffer at Resize's limit of 8192 x 8192 gives
    // 268435456, which still fits an int.
    return static_cast<int>(out.size() * 4);
}

CKERROR CKRenderContext::DumpToFile(const std::filesystem::path &path, const VxRect *rect, int buffer) const {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (DumpToMemory(rect, buffer, pixels, &w, &h) == 0)
        return CKERR_INVALIDPARAMETER;
    // The picture is encoded completely in memory first, so an extension without a writer is
    // refused before the file at the path is touched.
    const std::vector<std::uint8_t> bytes =
        VxEncodePicture(path.extension().string(), pixels.data(), w, h, w);
    if (bytes.empty())
        return CKERR_INVALIDPARAMETER;
    return os::WriteFileAtomic(path, bytes) ? CK_OK : CKERR_CANTWRITETOFILE;
}
