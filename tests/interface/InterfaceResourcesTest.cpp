/*
 * Checks the start-up of the interface resources: the mouse widget, its group and its numbered
 * cursor pictures. Each test first writes picture files, then runs InitInterfaceResources, which
 * loads them, and finally reads the result back through g_InterfaceManager. The pictures have to
 * exist before that call, and a picture left out on purpose shows how a failed load is handled.
 */
#include "plugin/framework/RenderCallbacks.h"

#include "WidgetFixture.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"

namespace testing_support {
namespace {

struct Expected {
    const char *picture;
    int hotSpotX, hotSpotY;
};
// The position in this table is the cursor number that GetCursorSprite takes, so the order matters
// as much as the names. In a 32 by 32 picture, 16,16 is the centre and 32,16 the middle of the
// right edge.
const Expected kCursors[] = {
    {"Cur_Action", 16, 16},     {"Cur_Dialog", 16, 16},     {"Cur_Menu", 0, 0},
    {"Cur_take", 16, 16},       {"Cur_WalkWarp", 16, 16},   {"Cur_Walk", 16, 16},
    {"Cur_Zoom", 16, 16},       {"Cur_ActionNo", 16, 16},   {"Cur_WalkWarpN", 32, 16},
    {"Cur_WalkWarpNE", 32, 16}, {"Cur_WalkWarpE", 32, 16},  {"Cur_WalkWarpSE", 32, 16},
    {"Cur_WalkWarpS", 32, 16},  {"Cur_WalkWarpSW", 32, 16}, {"Cur_WalkWarpW", 32, 16},
    {"Cur_WalkWarpNW", 32, 16},
};

class InterfaceResourcesTest : public WidgetTest {};

TEST_F(InterfaceResourcesTest, BootInstallsTheHiddenMouseWithTheSixteenGameCursors) {
    for (const Expected &cursor : kCursors)
        WritePicture(cursor.picture, 32, 32);
    InitInterfaceResources();
    CMouse *mouse = g_InterfaceManager.GetMouse();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetName(), "Mouse");
    EXPECT_EQ(mouse->GetZOrder(), 10);
    EXPECT_FALSE(mouse->IsVisible());
    CObjectGroup *group = g_InterfaceManager.GetGroup("MouseGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsActive());
    EXPECT_EQ(group->GetObject("Mouse"), mouse);
    ASSERT_EQ(mouse->GetCursorCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const CCursorSprite *cursor = mouse->GetCursorSprite(i);
        EXPECT_EQ(cursor->GetName(), kCursors[i].picture) << i;
        EXPECT_EQ(cursor->GetWidth(), 32) << i;
        EXPECT_EQ(cursor->m_HotSpotX, kCursors[i].hotSpotX) << i;
        EXPECT_EQ(cursor->m_HotSpotY, kCursors[i].hotSpotY) << i;
    }
    // The fonts' pages are another matter (no font files here).
    EXPECT_EQ(m_Capture.Take().find("Cur_"), std::string::npos);
}

// A failed load still takes up its number: cursor 1 has width -1, and Cur_Menu stays cursor 2
// instead of moving down to 1.
TEST_F(InterfaceResourcesTest, AMissingCursorPictureKeepsTheNumbersOfTheOthers) {
    for (const Expected &cursor : kCursors)
        if (std::string_view(cursor.picture) != "Cur_Dialog")
            WritePicture(cursor.picture, 32, 32);
    InitInterfaceResources();
    CMouse *mouse = g_InterfaceManager.GetMouse();
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->GetCursorCount(), 16);
    EXPECT_EQ(mouse->GetCursorSprite(1)->GetWidth(), -1);
    EXPECT_EQ(mouse->GetCursorSprite(2)->GetName(), "Cur_Menu");
    EXPECT_EQ(mouse->GetCursorSprite(2)->GetWidth(), 32);
    EXPECT_NE(m_Capture.Take().find("Assert: Could not load texture! (Cur_Dialog)\n"), std::string::npos);
}

} // namespace
} // namespace testing_support
