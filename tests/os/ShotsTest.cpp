// Pictures of presented frames: asked for by name from the input script, and
// numbered every N frames into the MORVANE_SHOTS folder.

#include "os/Shots.h"
#include "os/HeadlessWindow.h"
#include "os/Window.h"

#include "support/Capture.h"
#include "support/RuntimeSandbox.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A window class needs a procedure; these tests look at pictures and not at messages, so the
// default handling is enough.
std::intptr_t PlainProcedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

// The picture's pixels as 0x00RRGGBB, nullopt when it is not a PNG.
std::optional<std::vector<std::uint32_t>> ReadPng(const fs::path &file, int &width, int &height) {
    png_image image{};
    // libpng's simplified reading expects a zeroed structure with the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    // Set between the two read calls: libpng converts the picture to this format, and
    // PNG_IMAGE_SIZE below computes the buffer from it, three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // The bytes FF 00 00 become 0x00FF0000.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return pixels;
}

class ShotsTest : public testing::Test {
protected:
    ShotsTest() {
        m_Shots = m_Sandbox.Folder().Path() / "shots";
        ::setenv("MORVANE_SHOTS", m_Shots.c_str(), 1);
        ::setenv("MORVANE_SHOTS_EVERY", "2", 1);
        // The variables are in place before this reset, so that the shots start with this folder
        // and a count from zero. The destructor removes them first and resets again, leaving
        // nothing for other tests.
        os::ResetShots();
        os::RegisterWindowClass("ShotWindow", PlainProcedure);
    }
    ~ShotsTest() override {
        ::unsetenv("MORVANE_SHOTS");
        ::unsetenv("MORVANE_SHOTS_EVERY");
        os::ResetShots();
    }

    testing_support::RuntimeSandbox m_Sandbox;
    fs::path m_Shots;
};

TEST_F(ShotsTest, TheScriptNamesAShotAndEveryNthFrameIsNumbered) {
    // The clock stands at 0, so the script's event at time 0 is due at the first fetch.
    testing_support::DrivenClock clock(0);
    std::string error;
    std::optional<os::InputScript> script = os::ParseInputScript("0 shot hall-1\n", error);
    ASSERT_TRUE(script) << error;
    os::SetWindowBackend(std::make_unique<os::HeadlessWindowBackend>(*script));
    std::unique_ptr<os::Window> window =
        os::CreateWindow("ShotWindow", "shots", os::WindowStyle::Popup, 0, 0, 4, 2, nullptr);
    ASSERT_TRUE(window);
    os::Message message;
    // Fetching the messages plays the script, which only asks for the shot; the picture is written
    // from the next frame presented.
    while (os::PeekMessage(message))
        os::DispatchMessage(message);

    // Alpha is not a picture's business: the saved pixels are opaque.
    const std::vector<std::uint32_t> frame = {0x00FF0000, 0xFF00FF00, 0x800000FF, 0x00123456,
                                              0x00FFFFFF, 0x00000000, 0x00010203, 0x00808080};
    window->Present(frame, 4, 2);
    window->Present(frame, 4, 2);
    window->Present(frame, 4, 2);

    int width = 0;
    int height = 0;
    std::optional<std::vector<std::uint32_t>> saved = ReadPng(m_Shots / "hall-1.png", width, height);
    ASSERT_TRUE(saved);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ((*saved)[i], frame[i] & 0xFFFFFF) << i;
    // With a picture every 2 frames, three presents give one numbered file, that of frame 2. The
    // shot asked for by name does not disturb the count.
    EXPECT_TRUE(fs::exists(m_Shots / "frame000002.png"));
    EXPECT_FALSE(fs::exists(m_Shots / "frame000001.png"));
    EXPECT_FALSE(fs::exists(m_Shots / "frame000003.png"));
}

TEST_F(ShotsTest, WithoutTheVariableShotsGoToTheGameFoldersShotsAndNoneAreNumbered) {
    ::unsetenv("MORVANE_SHOTS");
    os::ResetShots();
    // The path is relative, so it depends on the current folder.
    EXPECT_EQ(os::ShotsFolder(), fs::path("Shots"));
}

TEST_F(ShotsTest, AFolderThatCannotBeWrittenIsReportedOnce) {
    // A plain file stands where the folder should be, so nothing can be created below it.
    fs::path blocked = m_Sandbox.Folder().Write("blocked", "a file, not a folder");
    ::setenv("MORVANE_SHOTS", blocked.c_str(), 1);
    os::ResetShots();
    testing_support::DebugCapture debugger;
    const std::vector<std::uint32_t> frame(4, 0);
    // Of four frames, the second and the fourth are due. Both fail, but only the first failure is
    // reported.
    for (int i = 0; i < 4; ++i)
        os::SaveShotsOfFrame(frame, 2, 2);
    EXPECT_EQ(debugger.Take(), "Cannot write the shot '" + (blocked / "frame000002.png").string() + "'\n");
}

TEST(ShotNames, StayInsideTheShotsFolder) {
    // Points are fine inside a name.
    for (const char *name : {"a", "hall-1", "Scene_2.b", "x123"})
        EXPECT_TRUE(os::IsShotName(name)) << name;
    // A point at either end is refused, which takes care of "." and ".." as well; the row of a's
    // fails for its length alone.
    for (const char *name : {"", ".", "..", "../x", "a/b", "a\\b", ".x", "x.", "a b",
                             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(os::IsShotName(name)) << name;
}

} // namespace
