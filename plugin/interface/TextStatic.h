#pragma once
// The text widget: a string in a font, laid out into its box once whenever
// something that shapes it changes, and drawn each frame from that layout.
// Bitmap fonts give one textured quad per character, batched per font page;
// the double-byte font gives rendered strips placed line by line.

#include "plugin/interface/InterfaceObject.h"
#include "plugin/interface/JapaneseFont.h"

#include "engine/CKRenderContext.h"
#include "engine/CKTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMorvaneFont;
class CTexture;

inline constexpr int kAlignLeft = 0; // also top
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2; // also bottom

struct TextRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The vertex batch of one font page: screen-space vertices with colour and
// UVs, six indices a character. The buffers only grow.
class CFastFontData {
public:
    void AllocateStructure(int count, CTexture *page);

    const VxDrawPrimitiveData &GetData() const { return m_Data; }
    const std::vector<CKWORD> &GetIndices() const { return m_Indices; }
    CTexture *GetPage() const { return m_Page; }
    int GetCount() const { return m_Count; }
    // Vertex i of the batch, written by the layout.
    void SetVertex(int i, float x, float y, CKDWORD color, float u, float v);
    CKWORD *Indices() { return m_Indices.data(); }

private:
    VxDrawPrimitiveData m_Data;
    std::vector<std::byte> m_Positions;
    std::vector<std::byte> m_Colors;
    std::vector<std::byte> m_TexCoords;
    std::vector<CKWORD> m_Indices;
    CTexture *m_Page = nullptr;
    int m_Count = 0;
    int m_Capacity = 0; // characters the buffers hold
};

struct JapaneseQuad {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    FontTextureRect uv;
    std::uint32_t color = 0;
    int height = 0;
    CK_ID texture = 0;
};

struct JapaneseLine {
    std::vector<JapaneseQuad> quads;
    int width = 0;
    int height = 0;
};

// Japanese strips as rendered for one text in one font and box: the same
// text in the same font and box draws from them again. They own their
// textures, destroyed with them.
struct JapaneseStrips {
    struct Key {
        std::string text;
        std::string font;
        int size = 0;
        std::uint32_t wrapWidth = 0;
        std::uint32_t lineHeight = 0;
        bool operator==(const Key &) const = default;
    };
    Key key;
    std::unique_ptr<JapaneseTexturePages> pages;

    JapaneseStrips() = default;
    JapaneseStrips(JapaneseStrips &&other) noexcept;
    JapaneseStrips &operator=(JapaneseStrips &&other) noexcept;
    ~JapaneseStrips();
    void Destroy();
};

class CTextStatic : public CInterfaceObject {
public:
    explicit CTextStatic(const std::string &name);
    ~CTextStatic() override;

    int ProcessInput(CInterfaceInput *input) override;
    void Draw() override;
    void SetPosition(int x, int y) override;
    void SetAlpha(float alpha) override;
    void SetColor(std::uint32_t color) override;

    void SetText(const std::string &text);
    void SetFont(CMorvaneFont *font);
    void SetLineHeight(std::uint32_t lineHeight);
    void SetHorizontalAlignment(int alignment);
    void SetVerticalAlignment(int alignment);
    void SetFirstLine(std::uint32_t line);
    void SetFirstLineAlpha(float alpha);
    void SetAutoLayout(bool automatic);

    const std::string &GetText() const { return m_Text; }
    CMorvaneFont *GetFont() const { return m_Font; }
    std::uint32_t GetLineHeight() const { return m_LineHeight; }
    int GetLineCount() const { return m_LineCount; }
    std::uint32_t GetFirstLine() const { return m_FirstLine; }
    int GetLeft() const { return m_Left; }
    int GetTop() const { return m_Top; }
    int GetRight() const { return m_Right; }
    int GetBottom() const { return m_Bottom; }

    // The last layout, for the drawing and its tests.
    const std::vector<TextRect> &GetCharRects() const { return m_CharRects; }
    int GetPageCount() const { return static_cast<int>(m_PageCount); }
    const CFastFontData &GetPageBatch(int index) const {
        return m_PageBatches[static_cast<std::size_t>(index)];
    }
    const std::vector<JapaneseLine> &GetJapaneseLines() const { return m_JapaneseLines; }
    const JapaneseTexturePages *GetJapaneseTextures() const { return m_Strips.pages.get(); }
    // Hands the rendered Japanese strips over, so that a widget made for the
    // same text (a subtitle drawn again next frame) draws from them instead
    // of rendering the text anew. Adopting destroys the strips held before.
    JapaneseStrips TakeJapaneseStrips();
    void AdoptJapaneseStrips(JapaneseStrips strips);

    void CalculateCharPositions();
    void CalculateJapaneseCharPositions();

private:
    void LayOut();
    void DestroyJapaneseTextures();
    std::uint32_t TopLineColor() const;

    CMorvaneFont *m_Font = nullptr;
    std::int32_t m_HorizontalAlignment = kAlignLeft;
    std::int32_t m_VerticalAlignment = kAlignLeft;
    std::uint32_t m_LineHeight = 34;
    std::string m_Text;
    JapaneseStrips m_Strips;
    std::uint32_t m_FirstLine = 0;
    std::int32_t m_LineCount = 0;
    float m_FirstLineAlpha = 1.0f;
    std::vector<TextRect> m_CharRects;
    std::int32_t m_Left = 0;
    std::int32_t m_Top = 0;
    std::int32_t m_Right = 0;
    std::int32_t m_Bottom = 0;
    std::vector<CFastFontData> m_PageBatches;
    std::uint32_t m_PageCount = 0;
    std::vector<JapaneseLine> m_JapaneseLines;
    bool m_AutoLayout = true;
    bool m_LayoutPending = false;

    // Reused between layouts.
    std::vector<int> m_LineWidths;
    std::vector<int> m_LineChars;
    std::vector<int> m_Pages;
    std::vector<unsigned char> m_LaidOut; // the characters behind m_CharRects
};
