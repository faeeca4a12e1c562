// make_picture's drawing and its TGA output, read back by the engine's loader.

#include "tools/art/PictureSource.h"
#include "support/TempFolder.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Pixels lie row by row from the top: in a picture 10 wide, (9, 7) is index 79. The coordinates
// are not checked, so callers must stay inside the picture.
std::uint32_t At(const art::Picture &picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
}

// Draws a source that is expected to be valid. A fault fails the test with its line and message
// but does not stop it.
art::Picture Draw(const std::string &source) {
    art::Picture picture;
    art::SourceError error;
    EXPECT_TRUE(art::DrawPictureSource(source, picture, error)) << error.line << ": " << error.message;
    return picture;
}

// A pixel (x, y) is covered when its centre (x + 0.5, y + 0.5) lies in the shape. Each expectation
// samples a pixel just inside or just outside an edge.
TEST(PictureSource, ShapesCoverThePixelsWhoseCentresTheyHoldAndClip) {
    const art::Picture picture = Draw("size 10 8   # comment\n"
                                      "fill #102030\n"
                                      "rect 8 6 5 5 #80FF0000\n"           // clipped at the corner
                                      "gradient 0 0 1 3 #000000 #FF0000\n" // red 0, 127, 255
                                      "polygon #00FF00 2 0 6 0 2 4\n"      // a right triangle
                                      "ellipse 7 2 1 1 #0000FF\n");
    ASSERT_EQ(picture.width, 10);
    ASSERT_EQ(picture.height, 8);
    // The rectangle would reach column 12 and row 10, so only columns 8 to 9 and rows 6 to 7
    // remain. Its half-transparent colour replaces the fill unblended, alpha included.
    EXPECT_EQ(At(picture, 9, 7), 0x80FF0000u);
    EXPECT_EQ(At(picture, 7, 7), 0xFF102030u);
    EXPECT_EQ(At(picture, 0, 0), 0xFF000000u);
    // The middle of three rows is halfway: 255 / 2 = 127.5, cut down to 127, or 0x7F.
    EXPECT_EQ(At(picture, 0, 1), 0xFF7F0000u);
    EXPECT_EQ(At(picture, 0, 2), 0xFFFF0000u);
    EXPECT_EQ(At(picture, 0, 3), 0xFF102030u);
    // The triangle holds (2.5, 0.5) and (4.5, 0.5) but not (4.5, 2.5), on its slope.
    EXPECT_EQ(At(picture, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(At(picture, 4, 0), 0xFF00FF00u);
    // The slope is the line x + y = 6. The centre (4.5, 2.5) sums to 7 and is outside, while (2.5,
    // 2.5) sums to 5 and is inside.
    EXPECT_EQ(At(picture, 4, 2), 0xFF102030u);
    EXPECT_EQ(At(picture, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(At(picture, 2, 4), 0xFF102030u);
    // A radius-1 circle around (7, 2) holds the four centres nearest to it.
    for (auto [x, y] : {std::pair{6, 1}, {7, 1}, {6, 2}, {7, 2}})
        EXPECT_EQ(At(picture, x, y), 0xFF0000FFu) << x << "," << y;
    // The centre (8.5, 2.5) is about 1.58 from (7, 2), beyond the radius; the four covered centres
    // are about 0.71 away.
    EXPECT_EQ(At(picture, 8, 2), 0xFF102030u);
}

// The fill puts red at 0 and green at 255, the ends of their range, so noise that wrapped instead
// of stopping there would show: red one below 0 would read 255, far above the 8 allowed.
TEST(PictureSource, NoiseIsTheSameOnEveryRunAndStaysInRange) {
    const std::string source = "size 64 4\nfill #00FF80\nnoise 8\n";
    const art::Picture first = Draw(source);
    EXPECT_EQ(first.pixels, Draw(source).pixels);
    bool changed = false;
    for (std::uint32_t pixel : first.pixels) {
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_LE((pixel >> 16) & 0xFF, 8u);
        EXPECT_GE((pixel >> 8) & 0xFF, 255u - 8u);
        // Without this, a noise command that did nothing would pass the checks above.
        changed = changed || pixel != 0xFF00FF80u;
    }
    EXPECT_TRUE(changed);
}

TEST(PictureSource, FaultsNameTheirLine) {
    const struct {
        const char *source;
        int line;
    } cases[] = {
        {"fill #000000\n", 1},
        {"size 0 4\n", 1},
        {"size 5000 4\n", 1},
        {"", 0},
        {"size 4 4\n\nfill #12345\n", 3},
        {"size 4 4\nfill #GG0000\n", 2},
        {"size 4 4\nrect 0 0 -1 2 #000000\n", 2},
        {"size 4 4\nrect 0 0 2 #000000\n", 2},
        {"size 4 4\npolygon #000000 0 0 1 1\n", 2},
        {"size 4 4\npolygon #000000 0 0 1 1 2 2 3\n", 2},
        {"size 4 4\npolygon #000000 0 0 1 1 2 x\n", 2},
        {"size 4 4\nellipse 1 1 0 1 #000000\n", 2},
        {"size 4 4\nnoise 65\n", 2},
        {"size 4 4\nsize 2 2\n", 2},
        {"size 4 4\ncircle 1 1 1 #000000\n", 2},
        {"size 4 4\nfill #000000 extra\n", 2},
        {"size 4 4\ntext 0 3 12 #000000 fantasy Hello\n", 2},
        {"size 4 4\ntext 0 3 12 #000000 sans\n", 2},
        {"size 4 4\nctext 0 3 2 #000000 sans Hello\n", 2},
        {"size 4 4\ntext 0 3 12 #000000 sans \xC3\n", 2},
    };
    for (const auto &c : cases) {
        art::Picture picture;
        art::SourceError error;
        EXPECT_FALSE(art::DrawPictureSource(c.source, picture, error)) << c.source;
        EXPECT_EQ(error.line, c.line) << c.source;
        EXPECT_FALSE(error.message.empty());
        // Even when the size line was accepted before the fault, no half-drawn picture may come
        // back.
        EXPECT_TRUE(picture.pixels.empty());
    }
}

// The columns and rows that hold ink of the colour given, as
// {left, top, right, bottom}; all -1 when there is none.
std::array<int, 4> InkBox(const art::Picture &picture, std::uint32_t background) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (At(picture, x, y) == background)
                continue;
            // The -1 stands for no ink yet and must be replaced first, as min would keep it for
            // good. The right edge needs no such case, since max leaves -1 at once.
            box[0] = box[0] < 0 ? x : std::min(box[0], x);
            box[1] = box[1] < 0 ? y : box[1];
            box[2] = std::max(box[2], x);
            // Rows are visited from the top, so the first one with ink stays as the top and the
            // latest one overwrites the bottom.
            box[3] = y;
        }
    return box;
}

TEST(PictureSource, TextStandsOnItsRowLeftAlignedOrCentred) {
    // Capitals stand on the baseline and rise about seven tenths of the em.
    const art::Picture left = Draw("size 200 60\nfill #FFFFFF\ntext 10 40 20 #000000 sans-bold HELLO\n");
    const std::array<int, 4> box = InkBox(left, 0xFFFFFFFFu);
    EXPECT_GE(box[0], 10);
    EXPECT_LE(box[0], 13);
    // The baseline at y = 40 is the lower edge of row 39, so that is the last row with ink.
    EXPECT_EQ(box[3], 39);
    // Seven tenths of 20 is 14 pixels of capital height, so the top row is expected near 25, give
    // or take 2.
    EXPECT_NEAR(box[1], 40 - 15, 2);
    EXPECT_GT(box[2], 60);
    // Solid black where the strokes are whole, blended at their edges.
    int black = 0, grey = 0;
    for (std::uint32_t pixel : left.pixels) {
        black += pixel == 0xFF000000u ? 1 : 0;
        grey += pixel != 0xFF000000u && pixel != 0xFFFFFFFFu ? 1 : 0;
    }
    EXPECT_GT(black, 50);
    EXPECT_GT(grey, 0);

    const art::Picture centred =
        Draw("size 200 60\nfill #FFFFFF\nctext 100 40 20 #000000 serif Hello there\n");
    const std::array<int, 4> middle = InkBox(centred, 0xFFFFFFFFu);
    // Column 100 is the middle of a picture 200 wide, so the free columns left of the ink and
    // right of it should match, within 4 for the letters' own side gaps.
    EXPECT_NEAR(middle[0] - 0, 199 - middle[2], 4) << middle[0] << " to " << middle[2];
    // A letter outside the picture is clipped, not an error.
    Draw("size 8 8\ntext -20 4 30 #FF0000 mono Wide\n");
}

// The marked pixels sit in opposite corners with different colours, so a picture flipped or
// mirrored on the way through the file would not match.
TEST(PictureSource, TgaReadsBackThroughTheEngineWithAlphaAndRowOrder) {
    const art::Picture picture =
        Draw("size 3 2\nfill #11223344\nrect 0 0 1 1 #FFAA0000\nrect 2 1 1 1 #00000000\n");
    const std::vector<std::uint8_t> tga = art::EncodeTga(picture);
    // An 18-byte header and 4 bytes for each of 6 pixels make 42, which leaves no room for a
    // footer or for compression.
    ASSERT_EQ(tga.size(), 18u + 3 * 2 * 4);
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.Write("picture.tga", std::string(tga.begin(), tga.end()));

    CKContext context;
    auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "picture"));
    ASSERT_TRUE(sprite->LoadImage(file.string()));
    ASSERT_EQ(sprite->GetWidth(), 3);
    ASSERT_EQ(sprite->GetHeight(), 2);
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(sprite->LockSurfacePtr());
    ASSERT_NE(pixels, nullptr);
    // The surface is compared by plain index, so it must hold its rows from the top, without
    // padding, in the same word layout as the drawn picture.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], picture.pixels[static_cast<std::size_t>(i)]) << i;
    sprite->ReleaseSurfacePtr();
}

} // namespace
