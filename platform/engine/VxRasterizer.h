#pragma once
// The software frame buffer that the render context draws into: 32-bit ARGB
// colour (0xAARRGGBB words, rows from the top), a float depth buffer and an
// 8-bit stencil buffer, with a rasteriser for screen-space triangles.
//
// Conventions, chosen to match the graphics hardware the game was written for:
// - a pixel (x, y) is sampled at the integer point (x, y), so geometry shifted
//   by -0.5 pixel maps texel centres onto pixel centres exactly;
// - top-left fill rule: a pixel on a shared edge belongs to one triangle only;
// - render-state values use Direct3D's numbering (blend factors 1 zero, 2 one,
//   3 source colour, 4 inverse source colour, 5 source alpha, 6 inverse source
//   alpha, 7 destination alpha, 8 inverse destination alpha, 9 destination
//   colour, 10 inverse destination colour; comparisons 1 never .. 8 always;
//   cull 1 none, 2 clockwise, 3 counter-clockwise; stencil operations 1 keep,
//   2 zero, 3 replace, 4 increment clamped, 5 decrement clamped, 6 invert,
//   7 increment, 8 decrement);
// - 8-bit arithmetic: a product of two channels is (a * b + 127) / 255 and a
//   blend is (src * srcFactor + dst * dstFactor + 127) / 255, clamped at 255.

#include "engine/VxImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A vertex that needs no transformation: screen position, depth 0..1,
// reciprocal of w, diffuse colour, one texture coordinate pair.
struct VxScreenVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    std::uint32_t color = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};

// Primitive types, numbered as Direct3D numbers them.
inline constexpr int kPrimitiveTriangleList = 4;
inline constexpr int kPrimitiveTriangleStrip = 5;
inline constexpr int kPrimitiveTriangleFan = 6;

// Texture blend modes (the material's): 1 decal, 2 modulate, 3 decal by
// texture alpha, 4 modulate with alpha, 5 copy (texture as it is), 8 add.
inline constexpr int kTextureBlendDecal = 1;
inline constexpr int kTextureBlendModulate = 2;
inline constexpr int kTextureBlendDecalAlpha = 3;
inline constexpr int kTextureBlendModulateAlpha = 4;
inline constexpr int kTextureBlendCopy = 5;
inline constexpr int kTextureBlendAdd = 8;

// Texture filters: 1 nearest, 2 linear. Address modes: 1 wrap, 2 mirror, 3 clamp.
inline constexpr int kFilterNearest = 1;
inline constexpr int kFilterLinear = 2;
inline constexpr int kAddressWrap = 1;
inline constexpr int kAddressMirror = 2;
inline constexpr int kAddressClamp = 3;

// A texture as the rasteriser samples it: ARGB words, rows width apart.
struct VxRasterTexture {
    const std::uint32_t *pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct VxRasterRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
};

// Everything that decides how one primitive lands in the buffers.
struct VxRasterState {
    bool alphaBlend = false;
    int srcBlend = 2;
    int dstBlend = 1;
    bool alphaTest = false;
    int alphaFunc = 8;
    int alphaRef = 0;
    bool zEnable = false;
    int zFunc = 4;
    bool zWrite = false;
    int cullMode = 1;
    int textureBlend = kTextureBlendModulateAlpha;
    int addressMode = kAddressClamp;
    int minFilter = kFilterNearest;
    int magFilter = kFilterNearest;
    VxRasterTexture texture; // no pixels: untextured
    bool stencilEnable = false;
    int stencilFail = 1;
    int stencilZFail = 1;
    int stencilPass = 1;
    int stencilFunc = 8;
    int stencilRef = 0;
    std::uint32_t stencilMask = 0xFFFFFFFFu;
    std::uint32_t stencilWriteMask = 0xFFFFFFFFu;
    VxRasterRect clip{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}; // intersected with the buffer
    // Fog laid on each shaded colour before the alpha test and blending:
    // alpha the amount (0 none .. 255 all of the fog colour), colour the
    // fog's; the colour's own alpha stays.
    std::uint32_t fog = 0;
};

// Scratch of the row shader, kept between triangles: a row of colours, and
// the texel columns of the last triangle whose u did not change down the
// screen (first and second texel and weight of each column), with what they
// were made from.
struct VxRowScratch {
    struct ColumnKey {
        double uRow = 0;
        double uStep = 0;
        int x0 = 0;
        int x1 = -1;
        int width = 0;
        int addressMode = 0;
        bool linear = false;
        bool operator==(const ColumnKey &) const = default;
    };
    std::vector<std::uint32_t> colors;
    std::vector<int> columns;
    std::vector<int> texelRows;
    std::optional<ColumnKey> key;
    bool consecutive = false;
    bool unweighted = false;
};

class VxRasterizer {
public:
    VxRasterizer(int width = 800, int height = 600);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Re-sizes every buffer (contents cleared to zero).
    void Resize(int width, int height);

    // Clears a rectangle (the whole buffer when null) of the chosen buffers.
    void Clear(const VxRasterRect *rect, bool color, std::uint32_t argb, bool depth, float z, bool stencil,
               std::uint8_t stencilValue);

    // Draws triangles from vertices and 16-bit indices (empty: the vertices in
    // order). Indices beyond the vertices drop their triangle. Returns the
    // number of triangles drawn (after culling).
    int DrawTriangles(const VxRasterState &state, int primitiveType, std::span<const VxScreenVertex> vertices,
                      std::span<const std::uint16_t> indices);
    // One triangle; false when culled or empty.
    bool DrawTriangle(const VxRasterState &state, const VxScreenVertex &a, const VxScreenVertex &b,
                      const VxScreenVertex &c);

    // Writing through Pixels() counts as a change of the colour buffer.
    std::uint32_t *Pixels();
    const std::uint32_t *Pixels() const;
    std::uint32_t Pixel(int x, int y) const;
    float Depth(int x, int y) const;
    std::uint8_t Stencil(int x, int y) const;
    // A copy of the colour buffer.
    VxImage Snapshot() const;
    // Shows the colour buffer as it is now: Front() is that picture until the
    // next Present. Nothing is copied for rows that the frame drew over whole:
    // the two buffers swap, and each row of the colour buffer keeps being read
    // from the picture until it is drawn on; drawing that covers a whole run
    // of a row reads the pixels it goes over from there as it writes, so a
    // full-screen background costs no copy at all. Where most rows are still
    // as presented, the changed rows are copied to the picture instead. A
    // whole-buffer colour clear is only noted the same way.
    void Present();
    const VxImage &Front() const { return m_Shown; }

    // Rows of flat-coloured triangles without depth, stencil or perspective
    // are shaded with the row kernels, and depth-tested pixels are tested
    // before they are shaded where the order cannot matter, unless this is
    // switched off; both ways give the same buffers (tests draw through both
    // and compare).
    void SetFastPaths(bool enabled) { m_FastPaths = enabled; }
    bool FastPaths() const { return m_FastPaths; }

private:
    void ApplyPendingClears(bool depth, bool stencil);
    // A strip or fan of four corners that make a screen-aligned rectangle,
    // shaded whole rows at a time where that gives the two triangles' pixels
    // (flat colour, row-shaded states, the same texture coordinates on both
    // halves): the number of triangles drawn, or -1 where it does not apply.
    template <typename VertexAt>
    int DrawQuadAsRectangle(const VxRasterState &state, int primitiveType, std::size_t count,
                            const VertexAt &vertexAt);
    // The same for the rectangle's two triangles, corners in drawing order.
    int DrawScreenRectangle(const VxRasterState &state, const VxScreenVertex *const (&one)[3],
                            const VxScreenVertex *const (&two)[3]);
    // Where the pixels of a row of the colour buffer are.
    enum RowHome : std::uint8_t {
        kRowChanged, // in the colour buffer, drawn on since the last Present
        kRowBoth,    // in the colour buffer, and the same in the picture
        kRowShown,   // in the picture only (the colour buffer's row is stale)
        kRowCleared, // the pending clear colour (the colour buffer's row is stale)
    };
    // Brings a stale row's pixels from..to (exclusive) into the colour buffer.
    void BringBack(int y, int from, int to) const;
    // Makes row y of the colour buffer hold its pixels (for reading).
    void Settle(int y) const;
    void SettleAll() const;
    // Row y of the colour buffer, about to be changed anywhere.
    std::uint32_t *RowForChange(int y);
    // Row y about to be written at every pixel lo..hi, with the pixels there
    // before: the rest of the row is settled, and the returned row (indexed
    // by x, maybe the colour buffer's own) holds the old pixels lo..hi.
    const std::uint32_t *RowUnder(int y, int lo, int hi);

    int m_Width = 0;
    int m_Height = 0;
    // The colour buffer and the presented picture. Rows of the colour buffer
    // can be stale (m_RowHome) and reading settles them, hence mutable.
    mutable VxImage m_Image;
    VxImage m_Shown;
    mutable std::vector<std::uint8_t> m_RowHome;
    // The colour of a noted whole-buffer clear, and a row of it to read from.
    std::uint32_t m_ClearColor = 0;
    std::vector<std::uint32_t> m_ClearRow;
    std::vector<float> m_Depth;
    std::vector<std::uint8_t> m_Stencil;
    // Whole-buffer clears not yet written out.
    std::optional<float> m_DepthClear;
    std::optional<std::uint8_t> m_StencilClear;
    bool m_FastPaths = true;
    VxRowScratch m_RowScratch;
};

// Samples a texture at (u, v) the way the rasteriser does (exposed for tests
// and for code that maps pictures by hand).
std::uint32_t VxSampleTexture(const VxRasterTexture &texture, float u, float v, int filter, int addressMode);
