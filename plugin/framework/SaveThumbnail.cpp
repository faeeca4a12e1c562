#include "plugin/framework/SaveThumbnail.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <emmintrin.h>

namespace {

using BoxEnds = std::array<int, kThumbnailSide>;

// The last source index of each of the 128 boxes along a side of n >= 128
// pixels. A box ends where its share of the side, counted in fractions, has
// reached one; the last pixel always ends the last box. (Counted in whole
// pixels instead, the boxes of an 800-pixel side run out after 115.)
BoxEnds FindBoxEnds(int n) {
    BoxEnds ends{};
    int box = 0;
    float start = 0.0f;
    for (int x = 0; x < n && box < kThumbnailSide; ++x) {
        float f = (static_cast<float>(x) - start) * 128.0f / static_cast<float>(n);
        if (x == n - 1)
            f = 1.0f;
        if (f >= 1.0f) {
            ends[box++] = x;
            start = static_cast<float>(x) - (f - 1.0f) * static_cast<float>(n) / 128.0f;
        }
    }
    if (box == kThumbnailSide && ends[kThumbnailSide - 1] == n - 1)
        return ends;
    // Where the fractions do not come out at 128 boxes (sides shorter than
    // 256 pixels, mostly), the side is split evenly, so that no box is left
    // empty and no pixel unused.
    for (box = 0; box < kThumbnailSide; ++box)
        ends[box] = static_cast<int>(static_cast<std::int64_t>(box + 1) * n / kThumbnailSide) - 1;
    return ends;
}

int BoxLength(const BoxEnds &ends, int box) {
    return ends[box] - (box == 0 ? -1 : ends[box - 1]);
}

// Division of a channel sum by its box's pixel count, by a multiply: for a
// sum of at most 255 * count with count below 4096, the product with
// 2^32 / count rounded up, shifted back, is the quotient exactly.
class BoxDivider {
public:
    explicit BoxDivider(std::uint32_t pixels = 1)
        : m_Count(pixels), m_Reciprocal((std::uint64_t{1} << 32) / pixels + 1) {}
    std::uint32_t operator()(std::uint64_t sum) const {
        return static_cast<std::uint32_t>(m_Count < 4096 ? (sum * m_Reciprocal) >> 32 : sum / m_Count);
    }

private:
    std::uint32_t m_Count;
    std::uint64_t m_Reciprocal;
};

std::array<BoxDivider, kThumbnailSide> Dividers(const BoxEnds &ends) {
    std::array<BoxDivider, kThumbnailSide> dividers;
    for (int box = 0; box < kThumbnailSide; ++box)
        dividers[box] = BoxDivider(static_cast<std::uint32_t>(BoxLength(ends, box)));
    return dividers;
}

std::uint32_t Opaque(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return kThumbnailBlack + red * 65536 + green * 256 + blue;
}

// Channel sums of a box of any length.
struct WideSum {
    std::uint64_t red = 0, green = 0, blue = 0;
    void Add(std::uint32_t pixel) {
        red += (pixel >> 16) & 0xFFu;
        green += (pixel >> 8) & 0xFFu;
        blue += pixel & 0xFFu;
    }
    std::uint32_t Average(const BoxDivider &divide) const {
        return Opaque(divide(red), divide(green), divide(blue));
    }
};

// The channel sums of pixels [first, last] of a row, two pixels at a time in
// 16-bit lanes: exact for boxes of up to 257 pixels.
std::uint32_t AverageRun(const std::uint32_t *row, int first, int last, const BoxDivider &divide) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    int x = first;
    for (; x < last; x += 2)
        sums = _mm_add_epi16(
            sums, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + x)), zero));
    if (x == last)
        sums = _mm_add_epi16(sums, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[x])), zero));
    sums = _mm_add_epi16(sums, _mm_srli_si128(sums, 8));
    const auto blueGreen = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
    const auto red = static_cast<std::uint32_t>(_mm_extract_epi16(sums, 2));
    return Opaque(divide(red), divide(blueGreen >> 16), divide(blueGreen & 0xFFFFu));
}

// 255 x 257 still fits a 16-bit lane.
constexpr int kLongestLaneBox = 257;

bool FitsLanes(const BoxEnds &ends) {
    for (int box = 0; box < kThumbnailSide; ++box)
        if (BoxLength(ends, box) > kLongestLaneBox)
            return false;
    return true;
}

void BoxFilterAcross(std::span<const std::uint32_t> pixels, int width, int height, std::uint32_t *narrow) {
    const BoxEnds ends = FindBoxEnds(width);
    const std::array<BoxDivider, kThumbnailSide> dividers = Dividers(ends);
    const bool lanes = FitsLanes(ends);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *row = pixels.data() + static_cast<std::size_t>(y) * width;
        std::uint32_t *out = narrow + static_cast<std::size_t>(y) * kThumbnailSide;
        for (int box = 0, first = 0; box < kThumbnailSide; first = ends[box++] + 1) {
            if (lanes) {
                out[box] = AverageRun(row, first, ends[box], dividers[box]);
                continue;
            }
            WideSum sum;
            for (int x = first; x <= ends[box]; ++x)
                sum.Add(row[x]);
            out[box] = sum.Average(dividers[box]);
        }
    }
}

// The rows [first, last] of the 128 columns, summed in 16-bit lanes (four
// pixels a load) and averaged into out.
void AverageRows(const std::uint32_t *narrow, int first, int last, const BoxDivider &divide,
                 std::uint32_t *out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sums[kThumbnailSide / 2];
    std::fill(std::begin(sums), std::end(sums), zero);
    for (int y = first; y <= last; ++y) {
        const std::uint32_t *row = narrow + static_cast<std::size_t>(y) * kThumbnailSide;
        for (int i = 0; i < kThumbnailSide / 4; ++i) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 4 * i));
            sums[2 * i] = _mm_add_epi16(sums[2 * i], _mm_unpacklo_epi8(four, zero));
            sums[2 * i + 1] = _mm_add_epi16(sums[2 * i + 1], _mm_unpackhi_epi8(four, zero));
        }
    }
    for (int i = 0; i < kThumbnailSide / 2; ++i) {
        alignas(16) std::uint16_t lane[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lane), sums[i]);
        out[2 * i] = Opaque(divide(lane[2]), divide(lane[1]), divide(lane[0]));
        out[2 * i + 1] = Opaque(divide(lane[6]), divide(lane[5]), divide(lane[4]));
    }
}

void BoxFilterDown(const std::uint32_t *narrow, int height, std::span<std::uint32_t> thumbnail) {
    const BoxEnds ends = FindBoxEnds(height);
    const std::array<BoxDivider, kThumbnailSide> dividers = Dividers(ends);
    const bool lanes = FitsLanes(ends);
    for (int box = 0, first = 0; box < kThumbnailSide; first = ends[box++] + 1) {
        std::uint32_t *out = thumbnail.data() + static_cast<std::size_t>(box) * kThumbnailSide;
        if (lanes) {
            AverageRows(narrow, first, ends[box], dividers[box], out);
            continue;
        }
        std::array<WideSum, kThumbnailSide> sums{};
        for (int y = first; y <= ends[box]; ++y) {
            const std::uint32_t *row = narrow + static_cast<std::size_t>(y) * kThumbnailSide;
            for (int x = 0; x < kThumbnailSide; ++x)
                sums[x].Add(row[x]);
        }
        for (int x = 0; x < kThumbnailSide; ++x)
            out[x] = sums[x].Average(dividers[box]);
    }
}

// Calls pixel(x, y) for the source pixel of each thumbnail pixel, unfiltered.
template <typename Pixel>
void Sample(int width, int height, std::span<std::uint32_t> thumbnail, Pixel pixel) {
    for (int row = 0; row < kThumbnailSide; ++row) {
        const int y = static_cast<int>(static_cast<std::int64_t>(row) * height / kThumbnailSide);
        for (int col = 0; col < kThumbnailSide; ++col) {
            const int x = static_cast<int>(static_cast<std::int64_t>(col) * width / kThumbnailSide);
            thumbnail[static_cast<std::size_t>(row) * kThumbnailSide + col] = pixel(x, y);
        }
    }
}

bool HoldsDump(std::size_t size, int width, int height) {
    return width > 0 && height > 0 &&
           size >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

} // namespace

void MakeThumbnail(std::span<const std::uint32_t> pixels, int width, int height,
                   std::span<std::uint32_t> thumbnail, std::vector<std::uint32_t> &scratch) {
    if (thumbnail.size() < kThumbnailPixels)
        return;
    if (!HoldsDump(pixels.size(), width, height)) {
        std::fill(thumbnail.begin(), thumbnail.end(), kThumbnailBlack);
        return;
    }
    if (width >= kThumbnailSide && height >= kThumbnailSide) {
        scratch.resize(static_cast<std::size_t>(height) * kThumbnailSide);
        BoxFilterAcross(pixels, width, height, scratch.data());
        BoxFilterDown(scratch.data(), height, thumbnail);
        return;
    }
    Sample(width, height, thumbnail, [&](int x, int y) {
        return kThumbnailBlack | (pixels[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFFu);
    });
}

void MakeThumbnail565(std::span<const std::uint16_t> pixels, int width, int height,
                      std::span<std::uint32_t> thumbnail) {
    if (thumbnail.size() < kThumbnailPixels)
        return;
    if (!HoldsDump(pixels.size(), width, height)) {
        std::fill(thumbnail.begin(), thumbnail.end(), kThumbnailBlack);
        return;
    }
    Sample(width, height, thumbnail, [&](int x, int y) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t red = p >> 11, green = (p >> 5) & 0x3Fu, blue = p & 0x1Fu;
        return kThumbnailBlack + (red * 8) * 65536 + (green * 4) * 256 + blue * 8;
    });
}
