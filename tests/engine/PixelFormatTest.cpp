/*
 * Pins down the conversion of 32-bit ARGB pixels to three 16-bit layouts and back. The
 * single-pixel functions are checked first against literal values, and they then serve as the
 * reference for the bulk converters, so a wrong literal case casts doubt on the bulk results too.
 * The bulk tests vary what a loop working in wide steps is sensitive to: length, starting offset,
 * channel extremes and the memory just past the end. Unknown format numbers must be refused with
 * the output left as it was.
 */
#include "engine/VxPixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One ARGB input with the result expected from each of the three narrowing functions.
struct FormatCase {
    std::uint32_t argb;
    std::uint16_t rgb565, argb1555, argb4444;
};

// Narrowing keeps the top bits of each channel (truncation, never rounding up).
TEST(PixelFormat, NarrowingTruncates) {
    // In 0x80FF0000 the alpha's top bit is set, so 1555 gives 0x8000 | 31 << 10 = 0xFC00. Alpha
    // 0x7F just misses that bit and yields 0x03E0 for full green.
    const FormatCase cases[] = {
        {0xFFFFFFFFu, 0xFFFF, 0xFFFF, 0xFFFF},
        {0x00000000u, 0x0000, 0x0000, 0x0000},
        {0x80FF0000u, 0xF800, 0xFC00, 0x8F00},
        {0x7F00FF00u, 0x07E0, 0x03E0, 0x70F0},
        {0xFF0000FFu, 0x001F, 0x801F, 0xF00F},
        // 0x07 is below every step except the six-bit green one.
        {0x07070707u, 0x0020, 0x0000, 0x0000},
        {0xFF0F0F0Fu, 0x0861, 0x8421, 0xF000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VxArgbTo565(c.argb), c.rgb565) << std::hex << c.argb;
        EXPECT_EQ(VxArgbTo1555(c.argb), c.argb1555) << std::hex << c.argb;
        EXPECT_EQ(VxArgbTo4444(c.argb), c.argb4444) << std::hex << c.argb;
    }
}

// Widening has to fill the low bits as well: a plain shift would turn full red into 0xF8 instead
// of 0xFF.
TEST(PixelFormat, WideningKeepsFullAndEmptyChannels) {
    EXPECT_EQ(Vx565ToArgb(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(Vx565ToArgb(0x0000), 0xFF000000u); // no alpha: opaque
    EXPECT_EQ(Vx1555ToArgb(0x7FFF), 0x00FFFFFFu);
    EXPECT_EQ(Vx4444ToArgb(0x8F00), 0x88FF0000u);
    // Blue 0x10 of 31 becomes 0x84, not 0x80, and the single alpha bit becomes 0xFF.
    EXPECT_EQ(Vx1555ToArgb(0x8010), 0xFF000084u);
}

TEST(PixelFormat, BulkConversionMatchesSinglePixels) {
    // 1037 is 1024 + 13, so a step of 4, 8 or 16 pixels leaves a remainder.
    std::vector<std::uint32_t> src(1037);
    std::uint32_t x = 12345;
    for (auto &p : src)
        p = x = x * 1664525u + 1013904223u;
    for (int format : {kVideoFormatRgb565, kVideoFormatArgb1555, kVideoFormatArgb4444}) {
        std::vector<std::uint16_t> narrow(src.size());
        ASSERT_TRUE(VxConvertFromArgb8888(format, src.data(), narrow.data(), src.size()));
        std::vector<std::uint32_t> wide(src.size());
        ASSERT_TRUE(VxConvertToArgb8888(format, narrow.data(), wide.data(), src.size()));
        for (std::size_t i = 0; i < src.size(); ++i) {
            const std::uint16_t one = format == kVideoFormatRgb565     ? VxArgbTo565(src[i])
                                      : format == kVideoFormatArgb1555 ? VxArgbTo1555(src[i])
                                                                       : VxArgbTo4444(src[i]);
            // Checked before the widening: once narrow[i] equals one, widening one by hand is the
            // right reference for wide[i].
            ASSERT_EQ(narrow[i], one) << format << " at " << i;
            const std::uint32_t back = format == kVideoFormatRgb565     ? Vx565ToArgb(one)
                                       : format == kVideoFormatArgb1555 ? Vx1555ToArgb(one)
                                                                        : Vx4444ToArgb(one);
            ASSERT_EQ(wide[i], back);
        }
    }
}

// Formats other than the first two fall through to 4444, so callers must pass one of the three.
std::uint16_t NarrowOne(int format, std::uint32_t c) {
    return format == kVideoFormatRgb565     ? VxArgbTo565(c)
           : format == kVideoFormatArgb1555 ? VxArgbTo1555(c)
                                            : VxArgbTo4444(c);
}

// Every value of each channel, the others all clear, all set or mixed: the
// vector arithmetic sums channels in shared lanes, so the extremes of the
// others are where a carry or a saturation would show.
TEST(PixelFormat, NarrowingEveryChannelValueMatchesSinglePixels) {
    // Gives 3 * 4 * 256 = 3072 pixels. With the others all set, shift 8 and v 0x12, the pixel is
    // 0xFFFF12FF.
    std::vector<std::uint32_t> src;
    for (std::uint32_t others : {0x00000000u, 0xFFFFFFFFu, 0x5AA5C33Cu})
        for (int shift = 0; shift < 32; shift += 8)
            for (std::uint32_t v = 0; v < 256; ++v)
                src.push_back((others & ~(0xFFu << shift)) | (v << shift));
    for (int format : {kVideoFormatRgb565, kVideoFormatArgb1555, kVideoFormatArgb4444}) {
        // Starting at 3 moves the source off its first alignment and leaves 3069 pixels, which is
        // not a multiple of 8.
        for (std::size_t start : {0u, 3u}) {
            // The one extra element holds a marker that the converter must not overwrite.
            std::vector<std::uint16_t> narrow(src.size() - start + 1, 0xBEEF);
            ASSERT_TRUE(VxConvertFromArgb8888(format, src.data() + start, narrow.data(), src.size() - start));
            for (std::size_t i = start; i < src.size(); ++i)
                ASSERT_EQ(narrow[i - start], NarrowOne(format, src[i]))
                    << format << " " << std::hex << src[i];
            ASSERT_EQ(narrow.back(), 0xBEEF) << format;
        }
    }
}

// The counterpart of NarrowOne, with the same fall-through to 4444.
std::uint32_t WidenOne(int format, std::uint16_t p) {
    return format == kVideoFormatRgb565     ? Vx565ToArgb(p)
           : format == kVideoFormatArgb1555 ? Vx1555ToArgb(p)
                                            : Vx4444ToArgb(p);
}

// Every 16-bit value, so that no bit pattern escapes the vector arithmetic.
TEST(PixelFormat, WideningEveryValueMatchesSinglePixels) {
    std::vector<std::uint16_t> src(65536);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint16_t>(i);
    for (int format : {kVideoFormatRgb565, kVideoFormatArgb1555, kVideoFormatArgb4444}) {
        std::vector<std::uint32_t> wide(src.size());
        ASSERT_TRUE(VxConvertToArgb8888(format, src.data(), wide.data(), src.size()));
        for (std::size_t i = 0; i < src.size(); ++i)
            ASSERT_EQ(wide[i], WidenOne(format, src[i])) << format << " value " << std::hex << i;
    }
}

// Runs that are not a whole number of vector steps, from an odd start: the
// last pixels are right and nothing after them is written.
TEST(PixelFormat, WideningShortAndRaggedRuns) {
    // No widened pixel can equal this: alpha is 0xFF for 565, 0 or 0xFF for 1555, and a doubled
    // digit for 4444, never 0xDE.
    constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
    std::vector<std::uint16_t> src(64);
    // The multiplier is odd, so the 64 values stay distinct after the cut to 16 bits.
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint16_t>(0x9E37u * (i + 1));
    for (int format : {kVideoFormatRgb565, kVideoFormatArgb1555, kVideoFormatArgb4444}) {
        // A count of 0 must succeed and write nothing. The longest run, 47 from index 1, stays
        // within the 64 sources.
        for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 47u}) {
            std::vector<std::uint32_t> wide(count + 8, kUntouched);
            ASSERT_TRUE(VxConvertToArgb8888(format, src.data() + 1, wide.data(), count));
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(wide[i], WidenOne(format, src[i + 1]))
                    << format << " count " << count << " at " << i;
            for (std::size_t i = count; i < wide.size(); ++i)
                ASSERT_EQ(wide[i], kUntouched) << format << " count " << count << " at " << i;
        }
    }
}

// Refusal means returning false before any pixel is written, hence the check that dst is still 0.
// The size query answers 0 for a number it does not know.
TEST(PixelFormat, UnknownFormatIsRefused) {
    std::uint32_t src = 0x12345678u, dst = 0;
    EXPECT_FALSE(VxConvertFromArgb8888(5, &src, &dst, 1));
    EXPECT_FALSE(VxConvertToArgb8888(2, &src, &dst, 1));
    EXPECT_EQ(dst, 0u);
    EXPECT_EQ(VxBytesPerPixel(kVideoFormatArgb8888), 4);
    EXPECT_EQ(VxBytesPerPixel(kVideoFormatArgb4444), 2);
    EXPECT_EQ(VxBytesPerPixel(3), 0);
}

} // namespace
