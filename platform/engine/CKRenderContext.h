#pragma once
// The render context (class 12): render states, render options, view and
// window rectangles, callbacks, primitive drawing and the frame, all drawn
// into an 800 x 600 software frame buffer. It can also keep a list of the
// draw calls of a frame for tests to read.

#include "engine/CKObject.h"
#include "engine/VxColor.h"
#include "engine/VxMath.h"
#include "engine/VxRasterizer.h"
#include "engine/VxRenderStates.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

class CK2dEntity;
class CK3dEntity;
class CKCamera;
class CKLight;
class CKMaterial;
class CKMesh;
class CKRenderContext;
class CKTexture;
struct VxIntersectionDesc;
namespace os {
class Window;
}

// Render states, numbered as Direct3D numbers them.
enum CKRenderStateType : int {
    CKRS_ZENABLE = 7,
    CKRS_ZWRITEENABLE = 14,
    CKRS_ALPHATESTENABLE = 15,
    CKRS_SRCBLEND = 19,
    CKRS_DESTBLEND = 20,
    CKRS_CULLMODE = 22,
    CKRS_ZFUNC = 23,
    CKRS_ALPHAREF = 24,
    CKRS_ALPHAFUNC = 25,
    CKRS_ALPHABLENDENABLE = 27,
    CKRS_FOGENABLE = 28,
    CKRS_FOGCOLOR = 34,
    CKRS_FOGMODE = 35,
    CKRS_FOGSTART = 36,
    CKRS_FOGEND = 37,
    CKRS_FOGDENSITY = 38,
    CKRS_STENCILENABLE = 52,
    CKRS_STENCILFAIL = 53,
    CKRS_STENCILZFAIL = 54,
    CKRS_STENCILPASS = 55,
    CKRS_STENCILFUNC = 56,
    CKRS_STENCILREF = 57,
    CKRS_STENCILMASK = 58,
    CKRS_STENCILWRITEMASK = 59,
    CKRS_COUNT = 256,
};

// Render options: what one frame does.
inline constexpr CKDWORD CK_RENDER_BACKGROUNDSPRITES = 0x1;
inline constexpr CKDWORD CK_RENDER_FOREGROUNDSPRITES = 0x2;
inline constexpr CKDWORD CK_RENDER_USECAMERARATIO = 0x8;
inline constexpr CKDWORD CK_RENDER_CLEARZ = 0x10;
inline constexpr CKDWORD CK_RENDER_CLEARBACK = 0x20;
inline constexpr CKDWORD CK_RENDER_CLEARSTENCIL = 0x40;
inline constexpr CKDWORD CK_RENDER_DOBACKTOFRONT = 0x80; // present the frame
inline constexpr CKDWORD CK_RENDER_CLEARVIEWPORT = 0x100;
inline constexpr CKDWORD CK_RENDER_WAITVBL = 0x200;
inline constexpr CKDWORD CK_RENDER_SKIPDRAWSCENE = 0x400; // neither clear nor sprites nor 3D
inline constexpr CKDWORD CK_RENDER_SKIP3D = 0x1000;
inline constexpr CKDWORD CK_RENDER_DEFAULTSETTINGS = 0x2B3;

// Vertex format flags of the draw-primitive structure. The game's screen
// quads use 0x214: screen-space positions (x, y, z, 1/w), a diffuse colour and
// one texture coordinate pair. Without the screen-space bit, positions are
// three floats in world space, transformed by the world, view and projection.
inline constexpr CKDWORD CKRST_VF_DIFFUSE = 0x004;
inline constexpr CKDWORD CKRST_VF_TEX1 = 0x010;
inline constexpr CKDWORD CKRST_VF_SCREENSPACE = 0x200;
inline constexpr CKDWORD CKRST_VF_SCREENQUAD = 0x214;

// Primitive types.
inline constexpr int CKRST_DP_TRILIST = kPrimitiveTriangleList;
inline constexpr int CKRST_DP_TRISTRIP = kPrimitiveTriangleStrip;
inline constexpr int CKRST_DP_TRIFAN = kPrimitiveTriangleFan;

// Vertices for DrawPrimitive. The render context hands out one with buffers
// of its own; callers may point the members at buffers of theirs.
struct VxDrawPrimitiveData {
    int vertexCount = 0;
    CKDWORD flags = 0;
    void *positions = nullptr;
    int positionStride = 0;
    void *colors = nullptr; // 32-bit ARGB; white when null
    int colorStride = 0;
    void *texCoords = nullptr; // two floats; (0, 0) when null
    int texCoordStride = 0;
};

// One drawn primitive, as tests see it.
struct CKDrawCall {
    enum Kind { kPrimitive, kSprite, kEntity2D, kObject3D };
    Kind kind = kPrimitive;
    CK_ID object = 0;  // the sprite, 2D entity or 3D object drawn
    CK_ID texture = 0; // 0 when untextured
    int primitiveType = 0;
    std::vector<VxScreenVertex> vertices;
    std::vector<CKWORD> indices;
    VxRasterState state; // state.texture is cleared
};

using CK_RENDERCALLBACK = void (*)(CKRenderContext *renderContext, void *argument);

// Buffers for DumpToMemory and DumpToFile.
inline constexpr int VXBUFFER_BACKBUFFER = 0;
inline constexpr int VXBUFFER_FRONTBUFFER = 1;

class CKRenderContext : public CKObject {
public:
    explicit CKRenderContext(CKContext *context);
    ~CKRenderContext() override;

    // ---- Callbacks, called in the order they were added; a temporary one is
    // removed after its first call. Adding the same function and argument
    // twice keeps one entry. ----
    bool AddPreRenderCallBack(CK_RENDERCALLBACK function, void *argument, bool temporary = false);
    bool RemovePreRenderCallBack(CK_RENDERCALLBACK function, void *argument);
    bool AddPostSpriteRenderCallBack(CK_RENDERCALLBACK function, void *argument, bool temporary = false);
    bool RemovePostSpriteRenderCallBack(CK_RENDERCALLBACK function, void *argument);

    // ---- States ----
    CKDWORD GetState(int state) const;
    bool SetState(int state, CKDWORD value);
    CKDWORD GetTextureStageState(int state, int stage = 0) const;
    bool SetTextureStageState(int state, CKDWORD value, int stage = 0);
    // The texture for the next primitives (null: none), and how it is sampled.
    void SetTexture(CKTexture *texture, int stage = 0);
    CKTexture *GetTexture() const;
    void SetTextureFilters(int minFilter, int magFilter);
    void SetTextureBlend(int mode) { m_TextureBlend = mode; }
    void SetTextureAddress(int mode) { m_Address = mode; }
    bool SetCurrentMaterial(CKMaterial *material, bool lit = true);

    CKDWORD GetCurrentRenderOptions() const { return m_RenderOptions; }
    void SetCurrentRenderOptions(CKDWORD options) { m_RenderOptions = options; }
    void ChangeCurrentRenderOptions(CKDWORD add, CKDWORD remove) {
        m_RenderOptions = (m_RenderOptions | add) & ~remove;
    }

    // ---- Rectangles ----
    int GetWidth() const { return m_Buffer.Width(); }
    int GetHeight() const { return m_Buffer.Height(); }
    // Resizes the buffers; the view rectangle becomes the whole window.
    bool Resize(int width, int height);
    void GetViewRect(VxRect &rect) const { rect = m_ViewRect; }
    const VxRect &GetViewRect() const { return m_ViewRect; }
    void SetViewRect(const VxRect &rect);
    // The window in its parent (origin 0, 0 unless moved); screen coordinates
    // when asked for them.
    void GetWindowRect(VxRect &rect, bool screenRelative = false) const;
    void SetWindowPosition(int x, int y);
    // Screen pixels to window pixels.
    void ScreenToClient(float &x, float &y) const;
    int GetStencilBits() const;
    // Whether the driver can draw into a texture (SetRenderTarget).
    bool CanRenderToTexture() const;
    // Stencil bits that effects marked in this frame (cleared as a frame starts).
    void AddUsedStencilBits(CKDWORD mask) { m_UsedStencilBits |= mask; }
    CKDWORD GetUsedStencilBits() const { return m_UsedStencilBits; }

    // ---- Frame ----
    // Clears what the options ask for (0: the current render options).
    CKERROR Clear(CKDWORD options = 0, CKDWORD stencil = 0);
    // Draws one frame: clear, pre-render callbacks, background sprites, the 3D
    // scene, the other sprites, post-sprite callbacks, then presents it when
    // the options say so (0: the current render options). The window is shown
    // the front buffer at the end of every frame: the new one when presented,
    // the last one again otherwise.
    CKERROR Render(CKDWORD options = 0);
    // Copies the frame drawn (back buffer) to the one shown (front buffer) and
    // shows it in the window: the one path to the screen, for the main loop's
    // frames and for those drawn while a load blocks it.
    CKERROR BackToFront();
    // The window the frames are shown in (null: none, the front buffer is
    // only kept). Held by its number, so a window destroyed first is simply
    // no longer shown to.
    void SetWindow(os::Window *window);
    os::Window *GetWindow() const;
    // The colour the frame is cleared to: the background material's diffuse
    // colour once that material exists.
    void SetClearColor(CKDWORD argb);
    CKDWORD GetClearColor() const;
    // The background material (made on first use, with the clear colour as
    // its diffuse colour): the clear takes its diffuse colour; its texture is
    // kept for the code that reads it back and is not drawn.
    CKMaterial *GetBackgroundMaterial();
    int GetFrameCount() const { return m_Frames; }

    // ---- Drawing ----
    VxDrawPrimitiveData *GetDrawPrimitiveStructure(CKDWORD flags, int vertexCount);
    CKWORD *GetDrawPrimitiveIndices(int count);
    // Draws triangles (list, strip, fan) with the current states; indices may
    // be null for the vertices in order. False for bad arguments.
    bool DrawPrimitive(int type, const CKWORD *indices, int indexCount, const VxDrawPrimitiveData *data);
    // Draws one 2D entity or sprite now, as the frame would.
    bool DrawEntity2D(CK2dEntity *entity);
    // Draws a 3D entity now, as the frame would: its world matrix (unless
    // CKRENDER_DONTSETMATRIX keeps the current one), its pre-render
    // callbacks, its render callback or its current mesh, its post-render
    // callbacks.
    bool DrawEntity3D(CK3dEntity *entity, CKDWORD flags = 0xFF);
    // Draws a mesh with the current world matrix, for the entity given (its
    // flags decide culling and stencil-only drawing; null: none): per-vertex
    // lighting of lit meshes, each face's material (texture, blending, alpha
    // test, depth, sides), then the active material channels over the faces
    // that carry them, then fog when render state 28 is on. False without a
    // camera.
    bool DrawMesh(CKMesh *mesh, CK3dEntity *entity = nullptr);

    // ---- Lighting and fog ----
    // The scene's ambient light, multiplied by each material's ambient colour.
    void SetAmbientLight(const VxColor &color) { m_Ambient = color; }
    const VxColor &GetAmbientLight() const { return m_Ambient; }

    // ---- Render target ----
    // Draws into a texture from now on (its size becomes the view rectangle)
    // until the target is set back to null, which copies the pixels drawn
    // into the texture and draws on the screen again. False for a texture
    // without pixels.
    bool SetRenderTarget(CKTexture *texture);
    CKTexture *GetRenderTarget() const;

    // ---- Camera and projection ----
    // The camera the frame is seen from (null: none, and no 3D is drawn).
    void AttachViewpointToCamera(CKCamera *camera);
    CKCamera *GetAttachedCamera() const;
    CK3dEntity *GetViewpoint() const;
    // Rebuilds the projection from the attached camera and the view
    // rectangle (done at the start of every frame, before the pre-render
    // callbacks, which may change it): row vectors, [0][0] = cot(fov / 2),
    // [1][1] = cot(fov / 2) x width / height, [2][2] = f / (f - n),
    // [2][3] = 1, [3][2] = -n f / (f - n), with the camera's horizontal field
    // of view and its front and back planes n and f.
    void UpdateProjection();
    // Readies the cameras for the draws that follow a change of viewpoint
    // made outside a frame: the projection of the attached camera (the view
    // is derived from the camera whenever it is asked for). Flags: the
    // render options of those draws; none matters here.
    void PrepareCameras(CKDWORD flags = 0);
    const VxMatrix &GetProjectionTransformationMatrix() const { return m_Projection; }
    void SetProjectionTransformationMatrix(const VxMatrix &projection) { m_Projection = projection; }
    // World to viewpoint: the inverse of the camera's world matrix.
    const VxMatrix &GetViewTransformationMatrix() const;
    const VxMatrix &GetWorldTransformationMatrix() const { return m_World; }
    // The world matrix of world-space primitives.
    void SetWorldTransformationMatrix(const VxMatrix &world) { m_World = world; }
    // A point (in ref's frame; null: the world) to the window: x and y in
    // pixels, z the depth 0..1. False, dest untouched, for a point that is not
    // in front of the camera's front plane or without a camera.
    bool Transform(VxVector *dest, const VxVector *src, const CK3dEntity *ref = nullptr) const;
    // The ray through a window point, as the viewpoint sees it: start (0, 0, 0)
    // and end on the front plane, in the viewpoint's frame. False outside the
    // view rectangle, without a camera or with a degenerate projection.
    bool ScreenRay(float x, float y, VxVector *start, VxVector *end) const;

    // ---- Picking ----
    // The top-most visible pickable 2D entity at a window point (foreground
    // above background, then higher z order, then the later one); null when
    // none.
    CK2dEntity *Pick2D(float x, float y) const;
    // The nearest visible, pickable 3D entity with a mesh under a window point
    // (along the ray of ScreenRay), of the current scene as the frame draws
    // it; null when none. desc gets the intersection.
    CK3dEntity *Pick(float x, float y, VxIntersectionDesc *desc = nullptr) const;

    // ---- Frame buffer ----
    VxRasterizer &GetBackBuffer() { return m_Buffer; }
    const VxRasterizer &GetBackBuffer() const { return m_Buffer; }
    const VxImage &GetFrontBuffer() const { return m_Buffer.Front(); }
    // Copies a rectangle (whole buffer when null) of a buffer as 32-bit ARGB
    // rows into out; returns the byte size (0 for an empty rectangle).
    int DumpToMemory(const VxRect *rect, int buffer, std::vector<std::uint32_t> &out, int *width = nullptr,
                     int *height = nullptr) const;
    // Writes a rectangle of a buffer as a picture file; the extension chooses
    // the writer (".png", ".jpg", ".jpeg", ".bmp", ".tga"; others, and an
    // empty rectangle, are refused with CKERR_INVALIDPARAMETER).
    CKERROR DumpToFile(const std::filesystem::path &path, const VxRect *rect = nullptr,
                       int buffer = VXBUFFER_BACKBUFFER) const;

    // ---- Draw-call list ----
    void SetRecordDrawCalls(bool record) { m_Record = record; }
    const std::vector<CKDrawCall> &GetDrawCalls() const { return m_DrawCalls; }
    void ClearDrawCalls() { m_DrawCalls.clear(); }

    // ---- Fog, kept for the code that reads it back ----
    void SetFogMode(int mode) { SetState(CKRS_FOGMODE, static_cast<CKDWORD>(mode)); }
    int GetFogMode() const { return static_cast<int>(GetState(CKRS_FOGMODE)); }
    void SetFogStart(float start) { m_FogStart = start; }
    float GetFogStart() const { return m_FogStart; }
    void SetFogEnd(float end) { m_FogEnd = end; }
    float GetFogEnd() const { return m_FogEnd; }
    void SetFogColor(CKDWORD argb) { SetState(CKRS_FOGCOLOR, argb); }
    CKDWORD GetFogColor() const { return GetState(CKRS_FOGCOLOR); }

private:
    struct Callback {
        CK_RENDERCALLBACK function;
        void *argument;
        bool temporary;
    };
    static bool AddCallback(std::vector<Callback> &list, CK_RENDERCALLBACK function, void *argument,
                            bool temporary);
    static bool RemoveCallback(std::vector<Callback> &list, CK_RENDERCALLBACK function, void *argument);
    void RunCallbacks(std::vector<Callback> &list);
    VxRasterState CurrentState(VxRasterTexture texture) const;
    // The fog (VxRasterState::fog) of what is drawn at depth-buffer value z,
    // seen through the attached camera's planes; 0 with render state 28 off
    // or without a camera.
    std::uint32_t FogAtDepth(float z) const;
    VxRasterRect ViewClip() const;
    void Draw2DEntities(bool background);
    void Draw3DScene();
    // The entities the frame draws, in drawing order.
    std::vector<CK3dEntity *> EntitiesToDraw() const;
    // The lights of the context, gathered once a frame.
    const std::vector<CK_ID> &Lights();
    // Fills m_Scratch with the screen positions of world-space vertices.
    bool TransformVertices(const VxDrawPrimitiveData &data);
    void Record(CKDrawCall::Kind kind, CK_ID object, CK_ID texture, int type, const VxScreenVertex *vertices,
                int vertexCount, const CKWORD *indices, int indexCount, const VxRasterState &state);

    CK_ID m_Camera = 0;
    VxMatrix m_Projection;
    VxMatrix m_World;
    mutable VxMatrix m_View;
    std::vector<VxScreenVertex> m_Face;

    // Gives the window the front buffer, waiting for the vertical blank when
    // the options ask.
    void ShowFront(CKDWORD options) const;

    VxRasterizer m_Buffer;
    std::uint32_t m_Window = 0;
    VxRect m_ViewRect;
    int m_WindowX = 0, m_WindowY = 0;
    CKDWORD m_RenderOptions = CK_RENDER_DEFAULTSETTINGS;
    CKDWORD m_ClearColor = 0xFF000000u;
    CK_ID m_Background = 0;
    CKMaterial *BackgroundMaterial() const;
    CKDWORD m_States[CKRS_COUNT] = {};
    std::map<std::pair<int, int>, CKDWORD> m_StageStates;
    CK_ID m_Texture = 0;
    int m_MinFilter = kFilterLinear, m_MagFilter = kFilterLinear;
    int m_TextureBlend = kTextureBlendModulateAlpha;
    int m_Address = kAddressWrap;
    std::vector<Callback> m_PreRender, m_PostSprite;
    int m_Frames = 0;
    CKDWORD m_UsedStencilBits = 0;
    float m_FogStart = 1.0f, m_FogEnd = 100.0f;

    VxDrawPrimitiveData m_Primitive;
    std::vector<float> m_Positions;
    std::vector<CKDWORD> m_Colors;
    std::vector<float> m_TexCoords;
    std::vector<CKWORD> m_Indices;
    std::vector<VxScreenVertex> m_Scratch;

    bool m_Record = false;
    std::vector<CKDrawCall> m_DrawCalls;

    VxColor m_Ambient{0.5f, 0.5f, 0.5f, 1.0f};
    std::vector<CK_ID> m_Lights;
    int m_LightsFrame = -1;
    // While a texture is the render target: the screen's buffer and view.
    CK_ID m_Target = 0;
    VxRasterizer m_Screen{1, 1};
    VxRect m_ScreenView;
    // Scratch arrays of DrawMesh, kept to spare allocations.
    std::vector<VxVector> m_ViewPositions, m_LightSums;
    std::vector<VxScreenVertex> m_MeshVertices, m_Batch;
};
