// The demo's art under the texts the game writes on it: each text colour
// stands out from the art by WCAG's 4.5 to 1 at least.

#include "tools/art/PictureSource.h"

#include "os/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

art::Picture Load(const std::string &name) {
    art::Picture picture;
    art::SourceError error;
    const std::optional<std::string> source =
        os::ReadTextFile(std::filesystem::path(DEMO_TEXTURES_DIR) / (name + ".txt"));
    EXPECT_TRUE(source) << name;
    if (source) {
        EXPECT_TRUE(art::DrawPictureSource(*source, picture, error)) << name << ": " << error.message;
    }
    return picture;
}

std::uint32_t At(const art::Picture &picture, int x, int y) {
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
}

// The colour over another, by the top one's alpha.
std::uint32_t Over(std::uint32_t top, std::uint32_t under) {
    const double a = (top >> 24) / 255.0;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double value = ((top >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (1.0 - a);
        out |= static_cast<std::uint32_t>(std::lround(value)) << shift;
    }
    return out;
}

double Luminance(std::uint32_t colour) {
    double sum = 0.0;
    const double weights[] = {0.0722, 0.7152, 0.2126}; // blue, green, red
    for (int i = 0; i < 3; ++i) {
        const double c = ((colour >> (8 * i)) & 0xFF) / 255.0;
        sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double Contrast(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(DemoContrast, TextsStandOutFromTheArtUnderThem) {
    struct Case {
        const char *picture;
        std::vector<std::pair<int, int>> points; // where the game writes
        std::vector<std::uint32_t> texts;        // the colours it writes in
    };
    const Case cases[] = {
        // The main buttons: black captions and white ones in one row.
        {"Menu_Principal_Bouton", {{130, 16}, {40, 10}}, {kBlack, kWhite}},
        {"Menu_Principal_Bouton_Roll", {{130, 16}, {40, 10}}, {kBlack, kWhite}},
        {"Menu_Principal_Bouton_On", {{130, 16}, {40, 20}}, {kBlack, kWhite}},
        // The title screen's panels: white labels, values, dates and titles.
        {"Menu_Principal_Options_Fond", {{130, 86}, {130, 230}, {270, 410}}, {kWhite}},
        {"Menu_Principal_Cinematiques_Fond", {{130, 180}, {270, 410}}, {kWhite}},
        {"Menu_Principal_Chargement_Fond", {{130, 180}, {270, 410}}, {kWhite}},
    };
    for (const Case &c : cases) {
        const art::Picture picture = Load(c.picture);
        ASSERT_GT(picture.width, 0) << c.picture;
        for (const auto &[x, y] : c.points)
            for (const std::uint32_t text : c.texts)
                EXPECT_GE(Contrast(At(picture, x, y), text), 4.5) << c.picture << " at " << x << ", " << y;
    }
}

// The panels' Back captions lie under the small button's face, on a plate
// of the panel: black seen through the face against the plate seen through it.
TEST(DemoContrast, ABackCaptionReadsThroughTheSmallButtonsFace) {
    const char *const panels[] = {"Menu_Principal_Options_Fond", "Menu_Principal_Cinematiques_Fond",
                                  "Menu_Principal_Chargement_Fond"};
    const char *const looks[] = {"Menu_InGame_BoutPetit", "Menu_InGame_BoutPetit_Roll",
                                 "Menu_InGame_BoutPetit_On"};
    for (const char *panelName : panels) {
        const art::Picture panel = Load(panelName);
        // The button lies at (30, 397) of the panel; its caption's middle.
        const std::uint32_t plate = At(panel, 30 + 54, 397 + 13);
        for (const char *look : looks) {
            const std::uint32_t face = At(Load(look), 54, 13);
            EXPECT_GE(Contrast(Over(face, kBlack), Over(face, plate)), 4.5) << panelName << " " << look;
        }
    }
}

} // namespace
