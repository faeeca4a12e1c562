/*
 * Drives CreatePopUpWindow as a player would and checks the widgets it puts into a group, the
 * answer it writes and the state it leaves in the interface. SetUp puts pictures, font and click
 * sound on disk before Build creates the popup from them. Click then sends mouse input through two
 * frames, and the buttons answer by writing to m_Result, whose address the popup was given. The
 * tests also look at g_InterfaceManager and g_SoundManager, globals that the popup changes.
 */
#include "plugin/interface/PopUpWindow.h"

#include "InputFixture.h"
#include "TestFont.h"

#include "plugin/interface/CaptionedButton.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSoundManager.h"

#include "engine/CKPathManager.h"

namespace testing_support {
namespace {

// A modal popup over a panel picture 320 x 240, its click sound on disk.
class PopUpWindowTest : public InputTest {
protected:
    // m_Folder belongs to the base class, which is constructed first, so its path is ready here;
    // m_Current is likewise destroyed before the folder is.
    PopUpWindowTest() : m_Current(m_Folder.Path()) {}
    void SetUp() override {
        InputTest::SetUp();
        WritePicture("Pop_PopUp", 320, 240);
        // The height matters: the first test expects a hit area of 32, half of these 64 rows.
        for (const char *art : {"Inv_BoutMenu", "Inv_BoutMenuRoll", "Inv_BoutMenuOn"})
            WritePicture(art, 128, 64);
        ASSERT_GE(m_Context.GetPathManager()->AddPath(CK_SOUND_PATH, (m_Folder.Path() / "Sounds").string()),
                  0);
        // A tenth of a second of silence: 2205 samples at 22050 per second, in one channel.
        const std::vector<std::int16_t> samples(2205, 0);
        const auto wav = EncodeWav(samples, 22050, 1);
        m_Folder.Write("Sounds/b_Menu_ButtonMedium.wav", std::string(wav.begin(), wav.end()));
        g_SoundManager.SetContext(&m_Context);
        m_Font = MakeTestFont(m_Folder, "Pop", "YesNoOk");
        m_Group = &AddGroup("Popup", kModalLayer);
    }
    // Yes writes 1 and No writes noValue, where -1 makes No close without writing. The last
    // argument leaves the filter translucent.
    void Build(int type, int noValue = 2) {
        CreatePopUpWindow(m_Group, m_Font.get(), type, "Quit", "Quit", &m_Result, 1, noValue, "No", "Yes",
                          "Ok", false);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < m_Group->GetObjectCount(); ++i)
            names.push_back(m_Group->GetObjectAt(i)->GetName());
        return names;
    }
    // Press and release need a frame each, since the widget must see the button go down over it
    // and then come up. The pointer is placed before the press and stays there for both.
    void Click(CInterfaceObject *widget) {
        float x = 0;
        float y = 0;
        widget->GetCenter(x, y);
        m_Input->SetMousePosition(static_cast<int>(x), static_cast<int>(y));
        m_Input->SetMouseButton(0, true);
        Frame();
        m_Input->SetMouseButton(0, false);
        Frame();
    }

    CurrentFolder m_Current;
    std::unique_ptr<CMorvaneFont> m_Font;
    CObjectGroup *m_Group = nullptr;
    int m_Result = 0;
};

TEST_F(PopUpWindowTest, TwoButtonsSitBelowThePanelAndAnswer) {
    Build(kPopupYesNo);
    // Sorted by Z: the filter, the panel, then the rest in the order made.
    EXPECT_EQ(Names(), (std::vector<std::string>{"QuitFilter", "Quitbkg", "QuitWarning", "QuitYesButton",
                                                 "QuitYes", "QuitNoButton", "QuitNo"}));
    CInterfaceObject *yes = m_Group->GetObject("QuitYesButton");
    CInterfaceObject *no = m_Group->GetObject("QuitNoButton");
    EXPECT_EQ(yes->GetPosition().x, 257);
    EXPECT_EQ(yes->GetPosition().y, 371); // 240 + 131
    EXPECT_EQ(no->GetPosition().x, 423);
    int x, y, w, h;
    yes->GetHitArea(x, y, w, h);
    EXPECT_EQ(h, 32);                                                     // the upper half of the picture
    EXPECT_EQ(m_Group->GetObject("QuitFilter")->GetColor(), 0x99000000u); // 0.6 of black
    EXPECT_EQ(static_cast<CTextStatic *>(m_Group->GetObject("QuitWarning"))->GetText(), "Quit");
    EXPECT_EQ(static_cast<CCaptionedButton *>(yes)->GetCaption(), m_Group->GetObject("QuitYes"));
    // The keyboard starts on Yes; the group stays as the caller left it.
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorX(), 321.0f);
    EXPECT_TRUE(g_InterfaceManager.IsMenuMode());

    // Yes has to be clicked before No, because No deactivates the group.
    Click(yes);
    EXPECT_EQ(m_Result, 1);
    EXPECT_TRUE(m_Group->IsActive()); // Yes leaves the closing to the caller
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
    Click(no);
    EXPECT_EQ(m_Result, 2);
    EXPECT_FALSE(m_Group->IsActive());
}

TEST_F(PopUpWindowTest, ANoWithoutValueOnlyCloses) {
    Build(kPopupYesNo, -1);
    // 7 is neither the value of Yes (1) nor the -1 passed for No, so a write of either would show.
    m_Result = 7;
    Click(m_Group->GetObject("QuitNoButton"));
    EXPECT_FALSE(m_Group->IsActive());
    EXPECT_EQ(m_Result, 7);
    EXPECT_EQ(g_SoundManager.GetSounds().size(), 1u);
}

TEST_F(PopUpWindowTest, OneOrNoButton) {
    Build(kPopupSingle);
    EXPECT_EQ(m_Group->GetObject("QuitYesButton")->GetPosition().x, 337);
    EXPECT_EQ(static_cast<CTextStatic *>(m_Group->GetObject("QuitYes"))->GetText(), "Ok");
    EXPECT_EQ(m_Group->GetObject("QuitNoButton"), nullptr);

    // The first popup turned menu mode on and moved the virtual cursor. With a new group, menu
    // mode off and the cursor's place noted, a change made by the popup without buttons would
    // show. m_Group must be set again, as it pointed to the removed group.
    g_InterfaceManager.RemoveGroup("Popup");
    m_Group = &AddGroup("Message", kModalLayer);
    g_InterfaceManager.SetMenuMode(false);
    const float parkedX = g_InterfaceManager.GetVirtualCursorX();
    Build(kPopupNoButton);
    // Filter, panel and warning text remain.
    EXPECT_EQ(m_Group->GetObjectCount(), 3);
    EXPECT_EQ(g_InterfaceManager.GetVirtualCursorX(), parkedX);
    EXPECT_FALSE(g_InterfaceManager.IsMenuMode());
}

TEST_F(PopUpWindowTest, AnUnknownTypeIsReportedAndGivesAnUncaptionedButton) {
    // Discards what was written so far, so the search below sees only what Build reports.
    m_Capture.Take();
    Build(5);
    EXPECT_NE(m_Capture.Take().find("CreatePopUpWindow : Impossible EPopupType!"), std::string::npos);
    // The button takes the place Yes has among two buttons (257), not that of a single one (337),
    // although no No button is made.
    EXPECT_EQ(m_Group->GetObject("QuitYesButton")->GetPosition().x, 257);
    EXPECT_EQ(static_cast<CTextStatic *>(m_Group->GetObject("QuitYes"))->GetText(), "");
    EXPECT_EQ(m_Group->GetObject("QuitNoButton"), nullptr);
}

TEST_F(PopUpWindowTest, AnOpaqueFilterHidesTheSceneAndNeverTakesThePointer) {
    // The second string is the prefix of the widget names, so "P" gives "PFilter"; the final true
    // asks for the opaque filter.
    CreatePopUpWindow(m_Group, m_Font.get(), kPopupSingle, "", "P", &m_Result, 1, 0, "", "", "Ok", true);
    CInterfaceObject *filter = m_Group->GetObject("PFilter");
    EXPECT_EQ(filter->GetColor(), 0xFF000000u);
    EXPECT_FALSE(filter->IsInside(10, 10));
}

} // namespace
} // namespace testing_support
