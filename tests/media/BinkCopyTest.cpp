/*
 * Copies decoded Bink frames into sprites and textures and reads the result back pixel by pixel.
 * MakeVideo encodes a small film in memory whose colours follow from position and frame number,
 * BinkDoFrame decodes it, and one of the copy functions writes it to the picture. VideoPixel then
 * fetches a pixel from video memory, and Expected gives the value that survives the picture's
 * format. The fixture supplies the context, a clock moved by hand and the captured debug output.
 */
#include "plugin/media/BinkCopy.h"
#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"
#include "video/VideoFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using testing_support::DebugCapture;
using testing_support::DrivenClock;

namespace {

// Lets a unique_ptr close the video, so it is also released when a failed ASSERT leaves the test
// early.
struct BinkDeleter {
    void operator()(HBINK bink) const { BinkClose(bink); }
};
using BinkPtr = std::unique_ptr<BinkVideo, BinkDeleter>;

// Frame pixel (x, y) of frame f: distinct in every channel of every format.
std::uint32_t FramePixel(std::uint32_t f, std::uint32_t x, std::uint32_t y) {
    // For frame 0 at (255, 239) red is 1785 & 255 = 0xF9, green 1195 & 255 = 0xAB and blue 494 &
    // 255 = 0xEE, giving 0xF0F9ABEE. The frame number moves red alone, by 40 a frame. Alpha is
    // never zero, so no frame pixel equals cleared memory.
    return 0xF0000000u | ((x * 7 + f * 40) & 0xFFu) << 16 | ((y * 5) & 0xFFu) << 8 | ((x + y) & 0xFFu);
}

BinkPtr MakeVideo(std::uint32_t w, std::uint32_t h, std::uint32_t frames, bool still = false) {
    video::VideoContent c;
    c.Width = w;
    c.Height = h;
    // Ten frames a second means one frame per 100 ms, which the tests that advance the clock count
    // on.
    c.FrameRate = 10;
    for (std::uint32_t f = 0; f < frames; ++f) {
        video::VideoFrame frame;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                frame.Pixels.push_back(FramePixel(still ? 0 : f, x, y));
        c.Frames.push_back(std::move(frame));
    }
    return BinkPtr(BinkOpenMemory(video::EncodeVideo(c), 0));
}

// A pixel of a picture's video copy, widened back to ARGB.
std::uint32_t VideoPixel(CKBitmapData &bitmap, int x, int y) {
    VxImageDescEx desc;
    // EXPECT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(bitmap.LockVideoMemory(desc));
    // Rows are stepped by bytesPerLine, which may exceed the width in bytes. In a 16-bit format,
    // pixel (3, 2) lies at 2 * bytesPerLine + 6.
    const std::uint8_t *p = desc.image + y * desc.bytesPerLine + x * (desc.bitsPerPixel / 8);
    std::uint32_t out = 0;
    VxConvertToArgb8888(desc.videoFormat, p, &out, 1);
    return out;
}

// Sends a colour through the format and back, so a comparison allows for the low bits a 16-bit
// format drops.
std::uint32_t Expected(int format, std::uint32_t argb) {
    std::uint8_t bytes[4];
    std::uint32_t out = 0;
    VxConvertFromArgb8888(format, &argb, bytes, 1);
    VxConvertToArgb8888(format, bytes, &out, 1);
    return out;
}

class BinkCopyTest : public ::testing::Test {
protected:
    // Discards whatever building the members printed, so tests can compare the captured text
    // exactly.
    void SetUp() override { capture.Take(); }
    // Changes the size limit alone in a copy of the driver's description. Call it before the
    // sprite is uploaded, since the limit decides how the picture is cut into surfaces.
    void LimitSurfaces(int width, int height) {
        CKRenderManager *manager = context.GetRenderManager();
        VxDriverDesc desc = *manager->GetRenderDriverDescription(manager->GetCurrentDriver());
        desc.maxTextureWidth = width;
        desc.maxTextureHeight = height;
        manager->SetRenderDriverDescription(manager->GetCurrentDriver(), desc);
    }
    CKSprite *Sprite(int width, int height, int format) {
        auto *sprite = static_cast<CKSprite *>(context.CreateObject(CKCID_SPRITE, "Cine"));
        sprite->Create(width, height);
        sprite->SetDesiredVideoFormat(format);
        return sprite;
    }
    // Zeroes the whole video copy. A pixel that still reads zero after a copy was therefore not
    // written. The sprite must be in video memory already.
    void ClearVideo(CKBitmapData &bitmap) {
        VxImageDescEx desc;
        ASSERT_TRUE(bitmap.LockVideoMemory(desc));
        std::memset(desc.image, 0, static_cast<std::size_t>(desc.bytesPerLine) * desc.height);
        bitmap.UnlockVideoMemory();
    }

    // Members are built in this order and destroyed in reverse, so the capture and the clock are
    // in place for the context's whole life.
    DebugCapture capture;
    DrivenClock clock{0};
    CKContext context;
    testing_support::PluginGlobalsGuard globals;
};

TEST_F(BinkCopyTest, SpriteSurfacesReceiveTheirPartOfTheFrameInEveryFormat) {
    LimitSurfaces(256, 256);
    for (int format :
         {kVideoFormatArgb8888, kVideoFormatRgb565, kVideoFormatArgb1555, kVideoFormatArgb4444}) {
        auto bink = MakeVideo(320, 240, 1);
        CKSprite *sprite = Sprite(320, 240, format);
        BinkDoFrame(bink.get());
        ASSERT_TRUE(BinkToSprites(&context, bink.get(), sprite, 0)) << format;
        ASSERT_EQ(sprite->GetVideoSurfaceCount(), 2) << "uploaded and cut at 256";
        // The points lie on both sides of the cut: x = 255 is the first surface's last column and
        // x = 256 the second's first.
        for (auto [x, y] : {std::pair{0, 0}, {255, 239}, {256, 0}, {319, 100}, {300, 239}})
            EXPECT_EQ(VideoPixel(*sprite, x, y), Expected(format, FramePixel(0, x, y)))
                << "format " << format << " at " << x << "," << y;
        context.DestroyObject(sprite);
    }
    // Sprites take all four formats without a message, unlike the texture copy below.
    EXPECT_EQ(capture.Take(), "");
}

TEST_F(BinkCopyTest, SpriteLargerThanTheVideoKeepsItsOutsidePixels) {
    auto bink = MakeVideo(4, 4, 1);
    CKSprite *sprite = Sprite(8, 8, kVideoFormatArgb8888);
    // Upload first, or there is no video memory to clear.
    sprite->SystemToVideoMemory();
    ClearVideo(*sprite);
    BinkDoFrame(bink.get());
    EXPECT_TRUE(BinkToSprites(&context, bink.get(), sprite, 0));
    EXPECT_EQ(VideoPixel(*sprite, 3, 3), FramePixel(0, 3, 3));
    // (4, 0) and (0, 4) are the first pixels past the video's right and bottom edges.
    EXPECT_EQ(VideoPixel(*sprite, 4, 0), 0u);
    EXPECT_EQ(VideoPixel(*sprite, 0, 4), 0u);
}

TEST_F(BinkCopyTest, ThinSurfaceForcesCopyAllOnItAndEveryLaterSurface) {
    // 264 x 200 in surfaces of 256 x 128: (0,0) 256 wide, (256,0) 8 wide,
    // then (0,128) and (256,128) on the second row.
    LimitSurfaces(256, 128);
    auto bink = MakeVideo(264, 200, 2, /*still=*/true);
    CKSprite *sprite = Sprite(264, 200, kVideoFormatArgb8888);
    BinkDoFrame(bink.get());
    ASSERT_TRUE(BinkToSprites(&context, bink.get(), sprite, 0));
    ASSERT_EQ(sprite->GetVideoSurfaceCount(), 4);
    // The second frame is the same picture: only a copy-all writes anything.
    ClearVideo(*sprite);
    // The next frame falls due 100 ms after the first, so moving the clock by exactly that keeps
    // it from being late.
    BinkNextFrame(bink.get());
    clock.Advance(100);
    BinkDoFrame(bink.get());
    ASSERT_TRUE(BinkToSprites(&context, bink.get(), sprite, 0));
    EXPECT_EQ(VideoPixel(*sprite, 10, 10), 0u) << "first surface: changed lines only";
    EXPECT_EQ(VideoPixel(*sprite, 260, 10), FramePixel(0, 260, 10));
    // This surface is 256 wide itself, so its pixels can come only from the copy-all that the
    // 8-wide surface before it switched on.
    EXPECT_EQ(VideoPixel(*sprite, 10, 150), FramePixel(0, 10, 150)) << "later surfaces keep the copy-all";
}

TEST_F(BinkCopyTest, SkippedFrameTouchesNoSurface) {
    auto bink = MakeVideo(4, 4, 3);
    CKSprite *sprite = Sprite(4, 4, kVideoFormatArgb8888);
    sprite->SystemToVideoMemory();
    ClearVideo(*sprite);
    clock.Advance(250); // frame 1 decoded two frames late
    BinkDoFrame(bink.get());
    EXPECT_FALSE(BinkToSprites(&context, bink.get(), sprite, 0));
    EXPECT_EQ(VideoPixel(*sprite, 1, 1), 0u);
    // The same decoded frame is copied once skipping is forbidden.
    EXPECT_TRUE(BinkToSprites(&context, bink.get(), sprite, BINKNOSKIP));
    EXPECT_EQ(VideoPixel(*sprite, 1, 1), FramePixel(0, 1, 1));

    std::uint8_t *image = sprite->LockSurfacePtr();
    std::memset(image, 0, 4 * 4 * 4);
    EXPECT_FALSE(BinkToSpriteMemory(&context, bink.get(), sprite, 0));
    // Starts at a value other than zero, so the zero expected below has to come from the image.
    std::uint32_t pixel = 1;
    // Row 1 of four 32-bit pixels starts at byte 16, and pixel 1 is 4 bytes further on.
    std::memcpy(&pixel, image + 4 * 4 + 4, 4);
    EXPECT_EQ(pixel, 0u);
}

TEST_F(BinkCopyTest, TextureCopyIsPlacedAndUnsupportedFormatStillCopies) {
    auto bink = MakeVideo(2, 2, 1);
    BinkDoFrame(bink.get());
    auto *texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "Screen"));
    texture->Create(4, 4);
    texture->SetDesiredVideoFormat(kVideoFormatRgb565);
    // Placed at (2, 1), the 2 x 2 video covers x 2 to 3 and y 1 to 2, so its pixel (1, 1) lands on
    // (3, 2) and texture pixel (1, 1) stays untouched.
    BinkToTexture(&context, bink.get(), texture, BINKCOPYALL | BINKNOSKIP, 2, 1);
    ASSERT_TRUE(texture->IsInVideoMemory()) << "uploaded when it was not";
    EXPECT_EQ(VideoPixel(*texture, 3, 2), Expected(kVideoFormatRgb565, FramePixel(0, 1, 1)));
    EXPECT_EQ(VideoPixel(*texture, 1, 1), Expected(kVideoFormatRgb565, 0));
    EXPECT_EQ(capture.Take(), "");

    texture->SetDesiredVideoFormat(kVideoFormatArgb4444);
    BinkToTexture(&context, bink.get(), texture, BINKCOPYALL | BINKNOSKIP, 0, 0);
    EXPECT_EQ(capture.Take(),
              "Assert: BinkToTexture: The current format of the texture Screen is not supported!\n");
    VxImageDescEx desc;
    ASSERT_TRUE(texture->LockVideoMemory(desc));
    std::uint16_t first = 0;
    std::memcpy(&first, desc.image, 2);
    // The pixel is 565 although the texture is 4444: both take two bytes, and no surface type was
    // added to the flags.
    EXPECT_EQ(first, VxArgbTo565(FramePixel(0, 0, 0))) << "copied with the caller's flags alone";
}

TEST_F(BinkCopyTest, MemoryCopiesFillTheCurrentSlotAs32Bit) {
    auto bink = MakeVideo(3, 2, 1);
    BinkDoFrame(bink.get());
    auto *texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "Mem"));
    texture->Create(3, 2);
    texture->SetDesiredVideoFormat(kVideoFormatRgb565);
    EXPECT_TRUE(BinkToTextureMemory(&context, bink.get(), texture, BINKCOPYALL));
    std::uint32_t pixel = 0;
    // The slot holds 32-bit pixels even though the texture wants 565 in video memory. Pixel (2, 1)
    // of a picture 3 wide is number 3 + 2.
    std::memcpy(&pixel, texture->LockSurfacePtr() + (3 + 2) * 4, 4);
    EXPECT_EQ(pixel, FramePixel(0, 2, 1));
    texture->ReleaseSurfacePtr();

    CKSprite *sprite = Sprite(3, 2, kVideoFormatArgb8888);
    EXPECT_TRUE(BinkToSpriteMemory(&context, bink.get(), sprite, BINKCOPYALL));
    std::memcpy(&pixel, sprite->LockSurfacePtr(), 4);
    EXPECT_EQ(pixel, FramePixel(0, 0, 0));
    EXPECT_FALSE(BinkToSpriteMemory(&context, nullptr, sprite, 0));
}

TEST_F(BinkCopyTest, TesterCopyDecodesAndFillsWholeSurfaces) {
    auto bink = MakeVideo(2, 2, 1);
    CKSprite *sprite = Sprite(2, 2, kVideoFormatArgb1555);
    std::uint32_t flags = BINKCOPYALL | BINKNOSKIP;
    // No BinkDoFrame comes before this call, because the function decodes the frame itself. It
    // also writes the surface type it chose back into flags.
    CopyBinkFrameToSprite(bink.get(), sprite, flags, nullptr);
    EXPECT_EQ(flags & BINKSURFACEMASK, BINKSURFACE5551);
    EXPECT_EQ(VideoPixel(*sprite, 1, 1), Expected(kVideoFormatArgb1555, FramePixel(0, 1, 1)));
    EXPECT_EQ(capture.Take(), "");
}

} // namespace
