/*
 * Turns a string into screen-space quads when something that shapes it changes, and replays the
 * stored result on each draw. Setters go through LayOut, which picks the bitmap or the Japanese
 * path by the font, or postpones the work while automatic layout is off. The bitmap path breaks
 * lines, places a rectangle per character and fills one vertex batch per font page. The Japanese
 * path arranges rendered strips into lines and keeps the strips for reuse under a key. Positions
 * and colours are baked into both results, so a change to either shows only after another layout.
 */
#include "plugin/interface/TextStatic.h"

#include "plugin/core/Globals.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/ScreenQuad.h"
#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"

#include "engine/CKContext.h"
#include "engine/CKTexture.h"
#include "shared/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Starting size of the batch list; a text that uses more font pages enlarges it.
constexpr int kPageBatches = 4;
// Sixteen-bit indices reach 65536 vertices: four a character.
constexpr int kMaxBatchCharacters = 16384;
constexpr std::size_t kPositionStride = 4 * sizeof(float);
constexpr std::size_t kColorStride = sizeof(CKDWORD);
constexpr std::size_t kTexCoordStride = 2 * sizeof(float);

// Cuts towards zero: 7.9 gives 7 and -7.9 gives -7. The pen is cut this way after each character,
// so fractions don't carry over to the next one.
int Trunc(float value) {
    return static_cast<int>(value);
}

// Scales only the top byte: alpha 128 with factor 0.5 becomes 64. Factors above 1 stop at 255
// instead of spilling over; the factor must not be negative.
std::uint32_t ScaleAlpha(std::uint32_t color, float factor) {
    const auto alpha = static_cast<std::uint32_t>(static_cast<float>(color >> 24) * factor);
    return (color & 0x00FFFFFFu) | (std::min<std::uint32_t>(alpha, 0xFF) << 24);
}

} // namespace

// ----------------------------------------------------------------- CFastFontData

void CFastFontData::AllocateStructure(int count, CTexture *page) {
    const int vertexCount = 4 * count;
    CKRenderContext *renderContext = g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
    const VxDrawPrimitiveData *shared =
        renderContext ? renderContext->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, vertexCount) : nullptr;
    // Without a render context the batch still works, because the vertices live in its own buffers
    // and not in the context's structure.
    if (shared) {
        m_Data.vertexCount = shared->vertexCount;
        m_Data.flags = shared->flags;
        m_Data.positionStride = shared->positionStride;
        m_Data.colorStride = shared->colorStride;
        m_Data.texCoordStride = shared->texCoordStride;
        if (shared->vertexCount != vertexCount)
            Assert("CFastFontData::AllocateStructure: Incorrect allocated size for font!");
    }
    // The batch writes its own layout whatever the context's strides.
    m_Data.vertexCount = vertexCount;
    m_Data.flags = CKRST_VF_SCREENQUAD;
    m_Data.positionStride = static_cast<int>(kPositionStride);
    m_Data.colorStride = static_cast<int>(kColorStride);
    m_Data.texCoordStride = static_cast<int>(kTexCoordStride);
    // A batch that held 8 characters and now needs 5 keeps its room for 8, so repeated layouts
    // seldom allocate.
    if (count > m_Capacity) {
        const auto vertices = static_cast<std::size_t>(vertexCount);
        m_Positions.resize(kPositionStride * vertices);
        m_Colors.resize(kColorStride * vertices);
        m_TexCoords.resize(kTexCoordStride * vertices);
        m_Indices.resize(static_cast<std::size_t>(6 * count));
        m_Capacity = count;
    }
    // Growing may have moved the buffers, so the pointers handed to the renderer are taken again
    // after it.
    m_Data.positions = m_Positions.data();
    m_Data.colors = m_Colors.data();
    m_Data.texCoords = m_TexCoords.data();
    m_Count = count;
    m_Page = page;
}

// The index must stay below four times the count given to AllocateStructure; nothing here checks
// it. Depth is fixed at 0 and w at 1.
void CFastFontData::SetVertex(int i, float x, float y, CKDWORD color, float u, float v) {
    const auto index = static_cast<std::size_t>(i);
    const float position[4] = {x, y, 0.0f, 1.0f};
    const float uv[2] = {u, v};
    std::memcpy(m_Positions.data() + kPositionStride * index, position, sizeof position);
    std::memcpy(m_Colors.data() + kColorStride * index, &color, sizeof color);
    std::memcpy(m_TexCoords.data() + kTexCoordStride * index, uv, sizeof uv);
}

// ------------------------------------------------------------------ CTextStatic

CTextStatic::CTextStatic(const std::string &name) : CInterfaceObject(name) {
    m_CharRects.reserve(256);
    m_PageBatches.resize(kPageBatches);
    m_LineWidths.reserve(16);
    m_LineChars.reserve(256);
    m_Pages.reserve(8);
}

// Moving the pointer empties the source, so its destructor finds no pages and the textures have a
// single owner.
JapaneseStrips::JapaneseStrips(JapaneseStrips &&other) noexcept
    : key(std::move(other.key)), pages(std::move(other.pages)) {}

JapaneseStrips &JapaneseStrips::operator=(JapaneseStrips &&other) noexcept {
    if (this != &other) {
        // The textures held so far are destroyed before the pointer to their list is replaced. The
        // self-assignment check keeps this from destroying the very strips being moved.
        Destroy();
        key = std::move(other.key);
        pages = std::move(other.pages);
    }
    return *this;
}

JapaneseStrips::~JapaneseStrips() {
    Destroy();
}

// Can be called repeatedly: once the pages are gone, only the key is cleared again.
void JapaneseStrips::Destroy() {
    if (pages)
        ::DestroyJapaneseTextures(*pages);
    pages.reset();
    key = {};
}

CTextStatic::~CTextStatic() = default;

void CTextStatic::DestroyJapaneseTextures() {
    m_Strips.Destroy();
}

// The widget is left without pages, so its next Japanese layout renders anew. Quads already laid
// out still name the textures, which now live only as long as the receiver keeps them.
JapaneseStrips CTextStatic::TakeJapaneseStrips() {
    return std::move(m_Strips);
}

void CTextStatic::AdoptJapaneseStrips(JapaneseStrips strips) {
    // Strips whose textures went away (with their context) are forgotten.
    if (strips.pages && !JapaneseTexturesAlive(*strips.pages)) {
        // Dropping the list here keeps Destroy from being run later on textures that no longer
        // exist.
        strips.pages.reset();
        strips.key = {};
    }
    // Adopting lays nothing out. The strips serve only if a later layout asks for the same key, so
    // they must be adopted before the text, font and box are set up.
    m_Strips = std::move(strips);
}

int CTextStatic::ProcessInput(CInterfaceInput *) {
    return 0;
}

// While automatic layout is off, any number of changes leave just one pending layout, run when it
// is switched on again.
void CTextStatic::LayOut() {
    if (!m_AutoLayout) {
        m_LayoutPending = true;
        return;
    }
    if (m_Font && m_Font->IsJapanese())
        CalculateJapaneseCharPositions();
    else
        CalculateCharPositions();
}

void CTextStatic::SetText(const std::string &text) {
    if (text == m_Text)
        return;
    // An emptied text keeps its old rectangles and batches; Draw shows nothing for it, and the
    // next non-empty text replaces them.
    m_Text = text;
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetFont(CMorvaneFont *font) {
    if (!font) {
        Assert("CTextStatic::SetFont : in_Font is NULL!");
        return;
    }
    if (font == m_Font)
        return;
    // The pointer is kept for later layouts and draws, so the font must stay alive as long as the
    // widget uses it.
    m_Font = font;
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetLineHeight(std::uint32_t lineHeight) {
    if (lineHeight == m_LineHeight)
        return;
    m_LineHeight = lineHeight;
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetHorizontalAlignment(int alignment) {
    if (alignment == m_HorizontalAlignment)
        return;
    m_HorizontalAlignment = alignment;
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetVerticalAlignment(int alignment) {
    if (alignment == m_VerticalAlignment)
        return;
    m_VerticalAlignment = alignment;
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetPosition(int x, int y) {
    if (x == m_X && y == m_Y)
        return;
    m_X = x;
    m_Y = y;
    // Layout is skipped while the text is above or below the screen, using the same bounds as
    // Draw, so the stale quads are not shown. Moving back into range lays it out again. The cast
    // matters: negating an unsigned 34 would give 4294967262 instead of -34.
    if (!m_Text.empty() && y >= -static_cast<long long>(m_LineHeight) && y <= kScreenHeight)
        LayOut();
}

void CTextStatic::SetColor(std::uint32_t color) {
    // The top byte is left out of the comparison, so a colour that differs only there is ignored.
    if ((color & 0x00FFFFFFu) == (m_Color & 0x00FFFFFFu))
        return;
    CInterfaceObject::SetColor(color);
    // Colours are written into the vertices and quads, so a new one needs a layout even though
    // nothing moves.
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetAlpha(float alpha) {
    if (alpha == m_Alpha)
        return;
    CInterfaceObject::SetAlpha(alpha);
    if (!m_Text.empty())
        LayOut();
}

void CTextStatic::SetFirstLine(std::uint32_t line) {
    m_FirstLine = line;
    LayOut();
}

void CTextStatic::SetFirstLineAlpha(float alpha) {
    m_FirstLineAlpha = alpha;
    LayOut();
}

void CTextStatic::SetAutoLayout(bool automatic) {
    // The flag must be set before LayOut is called, or the call would only mark the layout pending
    // again.
    m_AutoLayout = automatic;
    if (automatic && m_LayoutPending) {
        m_LayoutPending = false;
        LayOut();
    }
}

std::uint32_t CTextStatic::TopLineColor() const {
    return ScaleAlpha(m_Color, m_FirstLineAlpha);
}

// Works in stages that feed each other: line widths and character counts, the vertical start,
// rectangles for the lines shown, the character count per font page, and finally the vertices.
// Each layout is built from scratch.
void CTextStatic::CalculateCharPositions() {
    m_CharRects.clear();
    m_LaidOut.clear();
    // With the page count at zero first, a layout that fails the check below leaves Draw nothing
    // to draw.
    m_PageCount = 0;
    // A font without pages has no height: nothing could be scaled to the line.
    if (!m_Font || m_Text.empty() || m_Font->GetHeight() == 0 || m_LineHeight == 0) {
        Assert("CTextStatic::CalculateCharPositions : Invalid members");
        return;
    }
    const CMorvaneFont &font = *m_Font;
    // Glyph measures are scaled by this: a 34-pixel line with a font 17 high gives 2.
    const float s = static_cast<float>(m_LineHeight) / static_cast<float>(font.GetHeight());
    const float fontHeight = static_cast<float>(font.GetHeight());
    const float boxWidth = static_cast<float>(m_Width);
    auto advance = [&](unsigned char ch) { return s * static_cast<float>(font.GetAdvance(ch)); };

    // Line breaking.
    m_LineWidths.clear();
    m_LineChars.clear();
    const std::size_t n = m_Text.size();
    // T is the width of the line so far.
    int T = 0;
    std::size_t H = 0, I = 0;
    // S is the width up to and including that space, kept so that a break there needs no second
    // measuring.
    int S = 0;
    auto add = [&](std::size_t j) {
        const auto ch = static_cast<unsigned char>(m_Text[j]);
        T = Trunc(static_cast<float>(T) + advance(ch));
        if (ch == ' ') {
            I = j;
            S = T;
        }
    };
    auto pushLine = [&](int width, std::size_t count) {
        m_LineWidths.push_back(width);
        m_LineChars.push_back(static_cast<int>(count));
    };
    // With "ab cd", 10 pixels a character and a box of 35, "ab " reaches 30 and "c" would make 40.
    // The line closes at the space with 3 characters and width 30, then "cd" forms a second line
    // with 2 characters and width 20.
    for (std::size_t j = 0; j < n; ++j) {
        const auto ch = static_cast<unsigned char>(m_Text[j]);
        if (ch != '\n' && boxWidth >= static_cast<float>(T) + advance(ch)) {
            add(j);
        } else if (ch == '\n') {
            // The newline counts as a character of the line it ends, so the counts add up to the
            // text length. A text ending in a newline gets an empty last line.
            pushLine(T, j - H + 1);
            H = j + 1;
            T = 0;
            I = 0;
        } else if (I == 0) {
            // A word without a space to break at is split before the character that doesn't fit,
            // and that character opens the next line.
            pushLine(T, j - H);
            H = j;
            T = 0;
            add(j);
        } else {
            // The space stays at the end of the closed line and counts in its width, which
            // alignment later uses.
            pushLine(S, I - H + 1);
            H = I + 1;
            // Steps back to the character after the space, so the start of the unfinished word is
            // measured again on its new line.
            j = I + 1;
            T = 0;
            I = 0;
            add(j);
        }
        // Tested after the branches because the one above can move j; the last character closes
        // whatever line is open.
        if (j == n - 1)
            pushLine(T, j + 1 - H);
    }
    const int k = static_cast<int>(m_LineWidths.size());
    m_LineCount = k;
    if (m_FirstLine > static_cast<std::uint32_t>(k)) {
        const int pulled = k - m_Height / static_cast<int>(m_LineHeight);
        m_FirstLine = static_cast<std::uint32_t>(std::max(pulled, 0));
    }

    // Vertical start.
    const float textHeight = s * fontHeight * static_cast<float>(k);
    const float boxHeight = static_cast<float>(m_Height);
    // Text at least as tall as the box starts at its top whatever the alignment. Otherwise, for a
    // box at y 20 and 100 high with 60 pixels of text, centring gives 40 and bottom alignment 60.
    int start = m_Y;
    if (m_VerticalAlignment == kAlignCentre && textHeight < boxHeight)
        start = Trunc((boxHeight - textHeight) * 0.5f + static_cast<float>(m_Y));
    else if (m_VerticalAlignment == kAlignRight && textHeight < boxHeight)
        start = Trunc(boxHeight - textHeight + static_cast<float>(m_Y));
    m_Top = start;
    m_Bottom = start + static_cast<int>(m_LineHeight) * k;
    // Left and right start at opposite extremes so that the lines shown can pull them to their own
    // edges.
    m_Left = kScreenWidth;
    m_Right = 0;

    // Character rectangles of the lines shown.
    std::size_t next = 0;
    // Skipped lines still own characters in the text; their counts give the index of the first one
    // to place.
    for (std::uint32_t line = 0; line < m_FirstLine && line < static_cast<std::uint32_t>(k); ++line)
        next += static_cast<std::size_t>(m_LineChars[line]);
    int lineTop = start;
    const float bottomLimit = static_cast<float>(m_Y) + boxHeight;
    for (int line = static_cast<int>(m_FirstLine); line < k; ++line) {
        const int lineWidth = m_LineWidths[static_cast<std::size_t>(line)];
        int lineStart = m_X;
        if (m_HorizontalAlignment == kAlignCentre) {
            const int excess = m_Width - lineWidth;
            // Halves are rounded downwards on both sides of zero: an excess of 5 shifts by 2, one
            // of -5 by -3.
            lineStart = m_X + (excess >= 0 ? excess / 2 : -((-excess + 1) / 2));
        } else if (m_HorizontalAlignment == kAlignRight) {
            lineStart = m_X + m_Width - lineWidth;
        }
        m_Left = std::min(m_Left, lineStart);
        m_Right = std::max(m_Right, lineStart + lineWidth);
        int pen = lineStart;
        const int lineBottom = Trunc(static_cast<float>(lineTop) + s * fontHeight);
        for (int c = 0; c < m_LineChars[static_cast<std::size_t>(line)]; ++c, ++next) {
            const auto ch = static_cast<unsigned char>(m_Text[next]);
            // The rectangle takes the glyph's width while the pen moves by its advance, so
            // neighbours may overlap or leave a gap.
            m_CharRects.push_back({pen, lineTop,
                                   Trunc(static_cast<float>(pen) + s * static_cast<float>(font.GetWidth(ch))),
                                   lineBottom});
            // Spaces and newlines are recorded too, which keeps this list and the rectangles
            // matched by index.
            m_LaidOut.push_back(ch);
            pen = Trunc(static_cast<float>(pen) + advance(ch));
        }
        const int nextTop = lineBottom;
        // Stops before a line that would cross the bottom of the box. The test comes after
        // placing, so the first line is placed even in a box too low for it.
        if (static_cast<float>(nextTop) + s * fontHeight > bottomLimit)
            break;
        lineTop = nextTop;
    }

    // Pages in the order they first occur, and their batches.
    m_Pages.clear();
    // Runs parallel to m_Pages: entry p counts the characters drawn from page p.
    std::vector<int> counts;
    for (unsigned char ch : m_LaidOut) {
        const int page = font.GetPageIndex(ch);
        const auto found = std::find(m_Pages.begin(), m_Pages.end(), page);
        if (found == m_Pages.end()) {
            m_Pages.push_back(page);
            counts.push_back(1);
        } else {
            ++counts[static_cast<std::size_t>(found - m_Pages.begin())];
        }
    }
    // More pages than batches: the list grows rather than lose the text.
    if (m_Pages.size() > m_PageBatches.size())
        m_PageBatches.resize(m_Pages.size());
    m_PageCount = static_cast<std::uint32_t>(m_Pages.size());
    for (std::size_t p = 0; p < m_Pages.size(); ++p) {
        if (counts[p] > kMaxBatchCharacters) {
            Assert("CTextStatic::CalculateCharPositions : too many characters on one font page (%d)",
                   counts[p]);
            // 16384 characters use vertices 0 to 65535, the full range of a sixteen-bit index.
            // Further characters on that page are not drawn.
            counts[p] = kMaxBatchCharacters;
        }
        m_PageBatches[p].AllocateStructure(counts[p], font.GetPage(m_Pages[p]));
    }

    // Vertices, page by page in text order.
    const std::uint32_t topColor = TopLineColor();
    for (std::size_t p = 0; p < m_Pages.size(); ++p) {
        CFastFontData &batch = m_PageBatches[p];
        CKWORD *indices = batch.Indices();
        int placed = 0;
        // The limit on placed characters keeps the writes within what was allocated when the count
        // was cut.
        for (std::size_t i = 0; i < m_LaidOut.size() && placed < counts[p]; ++i) {
            const unsigned char ch = m_LaidOut[i];
            if (font.GetPageIndex(ch) != m_Pages[p])
                continue;
            const TextRect &r = m_CharRects[i];
            FontTextureRect uv = font.GetTextureRect(ch);
            // Blank characters keep a quad, so the number placed matches the count, but take the
            // default texture rectangle instead of the glyph's.
            if (ch == ' ' || ch == '\n')
                uv = {};
            // The first-line alpha applies only to a row exactly at the box's top; centred text
            // that starts lower keeps its plain colour.
            const CKDWORD color = r.top == m_Y ? topColor : m_Color;
            const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
            const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
            const int v = 4 * placed;
            batch.SetVertex(v + 0, l, b, color, uv.uLeft, uv.vBottom);
            batch.SetVertex(v + 1, l, t, color, uv.uLeft, uv.vTop);
            batch.SetVertex(v + 2, rr, b, color, uv.uRight, uv.vBottom);
            batch.SetVertex(v + 3, rr, t, color, uv.uRight, uv.vTop);
            // Two triangles share the edge between corners 1 and 2. The second character, starting
            // at vertex 4, gets 4, 5, 6, 6, 5, 7.
            static constexpr int kCorners[6] = {0, 1, 2, 2, 1, 3};
            for (int q = 0; q < 6; ++q)
                indices[6 * placed + q] = static_cast<CKWORD>(v + kCorners[q]);
            ++placed;
        }
    }
}

void CTextStatic::CalculateJapaneseCharPositions() {
    m_JapaneseLines.clear();
    if (!m_Font) {
        Assert("The japanese font doesn't exist");
        return;
    }
    // The cast is unchecked: LayOut tests IsJapanese first, and a direct caller must do the same.
    auto &font = static_cast<CJapaneseFont &>(*m_Font);
    // The font takes the line height and wrap width before the key is built, since the key reads
    // its size and wrap width back from the font.
    font.ApplyLineHeight(m_LineHeight);
    font.SetWrapWidth(static_cast<std::uint32_t>(std::max(m_Width, 0)));
    JapaneseStrips::Key wanted{m_Text, font.GetName(), font.GetSize(), font.GetWrapWidth(), m_LineHeight};
    // Position, alignment and colour are not part of the key, so changing them only rearranges the
    // strips already rendered.
    if (!m_Strips.pages || !(wanted == m_Strips.key)) {
        DestroyJapaneseTextures();
        m_Strips.pages = font.CreateTextTextures(m_Text);
        m_Strips.key = std::move(wanted);
    }

    // Strips into lines.
    float pen = 0.0f;
    int lineTop = 0;
    int lineCount = 1;
    JapaneseLine current;
    // Closing resets the line but not the pen; a caller that goes on placing strips must set that
    // to zero.
    auto closeLine = [&] {
        current.width = Trunc(pen);
        m_JapaneseLines.push_back(std::move(current));
        current = {};
    };
    const float boxWidth = static_cast<float>(m_Width);
    if (m_Strips.pages) {
        for (const JapaneseTexturePage &page : *m_Strips.pages) {
            for (std::size_t i = 0; i < page.strips.size(); ++i) {
                const FontTextureRect &strip = page.strips[i];
                const int stripHeight = i < page.heights.size() ? page.heights[i] : 0;
                // The strip's share of the page becomes pixels: 0.25 to 0.75 of a page 256 wide is
                // 128.
                const float sw = (strip.uRight - strip.uLeft) * static_cast<float>(page.width);
                // A strip wider than the box stays at the start of a line, because breaking before
                // it would only leave an empty line.
                if (pen != 0.0f && pen + sw > boxWidth) {
                    // Read before closing, which clears it.
                    const int height = current.height;
                    closeLine();
                    pen = 0.0f;
                    lineTop += height;
                    ++lineCount;
                }
                if (pen == 0.0f && sw > boxWidth)
                    Assert("The text may exceed the whole box");
                JapaneseQuad quad;
                quad.left = m_X + Trunc(pen);
                quad.top = m_Y + lineTop;
                quad.right = Trunc(pen + sw + static_cast<float>(m_X));
                quad.bottom = m_Y + stripHeight + lineTop;
                quad.uv = strip;
                quad.color = m_Color;
                quad.height = stripHeight;
                quad.texture = page.texture;
                current.quads.push_back(quad);
                current.height = std::max(current.height, stripHeight);
                pen = static_cast<float>(Trunc(pen + sw));
            }
        }
    }
    // Runs even without strips, so there is at least one line and the count starting at 1 agrees
    // with the list.
    closeLine();
    m_LineCount = lineCount;

    // Alignment.
    int sum = 0;
    for (std::size_t line = m_FirstLine; line < m_JapaneseLines.size(); ++line)
        sum += m_JapaneseLines[line].height;
    int start = m_Y;
    if (m_FirstLine == 0 && sum < m_Height) {
        if (m_VerticalAlignment == kAlignCentre)
            start = Trunc(static_cast<float>(m_Height) * 0.5f + static_cast<float>(m_Y) -
                          static_cast<float>(sum) * 0.5f);
        else if (m_VerticalAlignment == kAlignRight)
            start = m_Y + m_Height - sum;
    }
    const std::uint32_t topColor = TopLineColor();
    int top = start;
    for (std::size_t line = m_FirstLine; line < m_JapaneseLines.size(); ++line) {
        JapaneseLine &l = m_JapaneseLines[line];
        if (l.quads.empty())
            continue;
        int shift = 0;
        if (l.width < m_Width) {
            if (m_HorizontalAlignment == kAlignCentre)
                shift = m_X + (m_Width - l.width) / 2 - l.quads.front().left;
            else if (m_HorizontalAlignment == kAlignRight)
                shift = m_X + m_Width - l.quads.front().left - l.width;
        }
        for (JapaneseQuad &quad : l.quads) {
            quad.left += shift;
            quad.right += shift;
            // Replaces the provisional top from the first pass, which knew neither the first line
            // nor the alignment. Lines before the first one keep theirs, and Draw starts after
            // them.
            quad.top = top;
            quad.bottom = top + quad.height;
            if (quad.top == m_Y)
                quad.color = topColor;
        }
        top += l.quads.front().height;
    }
}

void CTextStatic::Draw() {
    if (!m_Font) {
        Assert("CTextStatic::Draw : m_Font is NULL!");
        return;
    }
    if (!m_Visible || m_Text.empty() || m_Y < -static_cast<long long>(m_LineHeight) || m_Y > kScreenHeight)
        return;
    if (!m_Font->IsJapanese()) {
        for (std::uint32_t p = 0; p < m_PageCount; ++p) {
            CFastFontData &batch = m_PageBatches[p];
            CTexture *page = batch.GetPage();
            CKTexture *frame = page ? page->GetNextFrame() : nullptr;
            DrawScreenPolyBatch(&batch.GetData(), batch.Indices(), 6 * batch.GetCount(), frame);
        }
        return;
    }
    // A zero line height would divide by zero below, and the textures are looked up through the
    // context.
    if (m_LineHeight == 0 || !g_NemoContext)
        return;
    const std::size_t shown = m_FirstLine + static_cast<std::uint32_t>(std::max(m_Height, 0)) / m_LineHeight;
    const std::size_t last = std::min<std::size_t>(shown, static_cast<std::size_t>(std::max(m_LineCount, 0)));
    for (std::size_t line = m_FirstLine; line < last && line < m_JapaneseLines.size(); ++line) {
        for (const JapaneseQuad &q : m_JapaneseLines[line].quads) {
            // Quads hold ids rather than pointers, so each texture is looked up again at every
            // draw.
            auto *texture = CKCast<CKTexture>(g_NemoContext->GetObject(q.texture), CKCID_TEXTURE);
            DrawScreenPoly(q.left, q.top, q.right, q.bottom, q.uv.uLeft, q.uv.uRight, q.uv.vTop, q.uv.vBottom,
                           q.color, texture, false);
        }
    }
}
