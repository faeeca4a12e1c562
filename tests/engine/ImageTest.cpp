/*
 * Encodes small pictures in memory, hands the bytes to VxDecodeImage and compares what comes back
 * with the source pixels. How strict the comparison is follows the format: exact for TGA and PNG,
 * colour only for BMP, a small tolerance for JPEG. Damaged input must give an empty result. The
 * last test goes through the disk instead, saving a PNG in a temporary folder and loading it
 * again.
 */
#include "engine/VxImage.h"

#include "support/MediaFiles.h"
#include "support/TempFolder.h"

#include "os/Files.h"

#include <gtest/gtest.h>

namespace {

using testing_support::EncodeBmp;
using testing_support::EncodeJpg;
using testing_support::EncodePngFile;
using testing_support::EncodeTga;

// Pixels read 0xAARRGGBB, rows from the top, three to a row. Colours and alphas differ, so a
// flipped row or a swapped channel shows.
const std::vector<std::uint32_t> kPicture = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu,
                                             0xFFFFFFFFu, 0xFF000000u, 0x40102030u};

TEST(Image, LosslessFormatsDecodeExactly) {
    // TGA stores rows bottom-up: the decoder must put the first row on top.
    for (const auto &bytes : {EncodeTga(kPicture, 3, 2), EncodePngFile(kPicture, 3, 2)}) {
        auto image = VxDecodeImage(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->pixels, kPicture);
    }
    auto bmp = VxDecodeImage(EncodeBmp(kPicture, 3, 2));
    ASSERT_TRUE(bmp);
    // The mask drops the alpha byte, so only colour is compared for BMP. At(2, 1) is index 1 * 3 +
    // 2 = 5, 0x40102030, leaving 0x102030.
    EXPECT_EQ(bmp->At(0, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(bmp->At(2, 1) & 0xFFFFFFu, 0x102030u);
}

TEST(Image, JpegDecodesCloseToTheSource) {
    std::vector<std::uint32_t> flat(16 * 16, 0xFF3080C0u);
    auto image = VxDecodeImage(EncodeJpg(flat, 16, 16));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    const std::uint32_t p = image->At(7, 7);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int((p >> 16) & 255), 0x30, 3);
    EXPECT_NEAR(int((p >> 8) & 255), 0x80, 3);
    EXPECT_NEAR(int(p & 255), 0xC0, 3);
}

TEST(Image, DamagedPicturesAreRefused) {
    auto tga = EncodeTga(kPicture, 3, 2);
    EXPECT_FALSE(VxDecodeImage({}));
    EXPECT_FALSE(VxDecodeImage(std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    auto png = EncodePngFile(kPicture, 3, 2);
    png.resize(png.size() / 2);
    EXPECT_FALSE(VxDecodeImage(png));
    // A header that claims an enormous picture costs nothing.
    auto huge = tga;
    // Bytes 12 to 15 of a TGA header hold width and height, so both now read 65535 while the data
    // still covers six pixels.
    huge[12] = 0xFF;
    huge[13] = 0xFF;
    huge[14] = 0xFF;
    huge[15] = 0xFF;
    EXPECT_FALSE(VxDecodeImage(huge));
}

TEST(Image, PngOutputRoundTrips) {
    testing_support::TempFolder folder;
    const auto path = folder.Path() / "frame.png";
    ASSERT_TRUE(VxSavePng(path, kPicture.data(), 3, 2, 3));
    auto back = VxLoadImageFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, kPicture);
    EXPECT_FALSE(VxSavePng(path, kPicture.data(), 0, 2, 3));
}

} // namespace
