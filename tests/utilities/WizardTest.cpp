/*
 * Drives the setup wizard without a window: the tests press its buttons, edit page items by their
 * numeric ids and then read captions, items and the setup globals. Those globals carry the choices
 * from page to page and outlive a wizard, so the fixture sets the ones the tests lean on before
 * each test. Message boxes and folder browsing are answered from scripts queued before the call
 * that asks, and the boxes shown are collected afterwards. Files are laid out in a sandbox, so an
 * installation can be checked on disk.
 */
#include "SetupSandbox.h"

#include "SetupStrings.h"

#include "os/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace setup_testing;
using setup::CSetupWizardDlg;

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup::g_SourceDir = m_Sandbox.Package().string();
        setup::g_InstallDir = m_Sandbox.InstallFolder().string();
        setup::g_FreshInstall = 1;
        setup::g_ProgramGroup = "Vistrel 5";
        setup::g_FileVersion[0] = 5;
        setup::g_FileVersion[1] = 1;
        setup::g_FileVersion[2] = 2;
    }
    SetupSandbox m_Sandbox;
};

TEST_F(WizardTest, PagesGoForwardAndBackAndInstallOnce) {
    CSetupWizardDlg wizard;
    wizard.OnInitDialog();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_FALSE(wizard.BackButton().visible);
    // The 22 characters end with the line break, which proves that nothing follows the version
    // when no beta is named. The second and third numbers are padded to two digits: 5, 1, 2
    // becomes 5.01.02.
    EXPECT_EQ(wizard.Page()->Item(1003).text.substr(0, 22), "Vistrel ver. 5.01.02 \n");

    wizard.OnOK();
    auto *agreement = dynamic_cast<setup::CAgreementPage *>(wizard.Page());
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(agreement->AgreementText(), "The agreement.");
    EXPECT_EQ(wizard.Caption(), "Please accept the License Agreement");
    EXPECT_FALSE(wizard.NextButton().enabled);
    // Item 1002 accepts and 1001 declines. Declining must take the acceptance back, so Next is
    // disabled again and g_Accepted returns to 0 before the test accepts for good.
    agreement->OnCommand(wizard, 1002);
    EXPECT_TRUE(wizard.NextButton().enabled);
    agreement->OnCommand(wizard, 1001);
    EXPECT_FALSE(wizard.NextButton().enabled);
    EXPECT_EQ(setup::g_Accepted, 0);
    agreement->OnCommand(wizard, 1002);

    wizard.OnOK(); // destination
    EXPECT_EQ(wizard.Caption(), "Vistrel 5 Setup");
    wizard.Page()->OnCommand(wizard, 1002); // all users
    // Going back and forward again checks that both pages show the earlier choices: the agreement
    // is still accepted, and "all users" is still checked without a new command.
    wizard.OnBack();
    EXPECT_EQ(wizard.PageIndex(), 1);
    EXPECT_TRUE(wizard.NextButton().enabled); // the choice is kept
    EXPECT_TRUE(wizard.Page()->Item(1002).checked);
    wizard.OnOK();
    EXPECT_TRUE(wizard.Page()->Item(1002).checked);
    EXPECT_EQ(setup::g_AllUsers, 1);

    wizard.OnOK(); // program group
    // The edits go straight into the items without a command, so the globals can change only
    // because the next OnOK reads the page before leaving it.
    wizard.Page()->Item(1007).text = "My Tools";
    wizard.Page()->Item(1009).checked = false;
    wizard.OnOK(); // ready
    EXPECT_EQ(setup::g_ProgramGroup, "My Tools");
    EXPECT_EQ(setup::g_DesktopIcon, 0);
    // This press starts the installation, and the wizard stays on a page whose Next button now
    // reads Finish. Back and Cancel are disabled, so the installation can't be repeated or
    // abandoned from here.
    wizard.OnOK(); // installing
    EXPECT_EQ(wizard.Installations(), 1);
    EXPECT_FALSE(wizard.BackButton().enabled);
    EXPECT_FALSE(wizard.CancelButton().enabled);
    EXPECT_EQ(wizard.NextButton().text, "&Finish >");
    EXPECT_EQ(wizard.Page()->Item(1010).text, "Vistrel 5 has been successfully installed.");
    EXPECT_TRUE(wizard.Page()->Item(1012).visible);
    EXPECT_TRUE(fs::is_directory(m_Sandbox.Programs() / "My Tools"));
    // The run checkbox is read when the wizard finishes, so it has to be set before the last OnOK.
    wizard.Page()->Item(1012).checked = true;
    wizard.OnOK();
    EXPECT_EQ(wizard.Result(), setup::IDOK);
    EXPECT_EQ(setup::g_RunAfterInstall, 1);
}

TEST_F(WizardTest, EveryPageLabelsItsControls) {
    // Accepting in advance lets OnOK pass the agreement page, which would otherwise hold the loop
    // below on page 1 for ever.
    setup::g_Accepted = 1;
    struct Label {
        int page;
        int id;
        const char *text;
    } labels[] = {
        {1, 1001, "I DO NOT accept this agreement"},
        {1, 1002, "I ACCEPT the above agreement"},
        {2, 1001, "Install for the Current User only"},
        {2, 1002,
         "Install for All Users of this computer (you should be an Administrator to install that way)"},
        {2, 1005, "B&rowse..."},
        {2, 1006, "To install into a different folder, Click Browse, and select another forder."},
        {3, 1008, "Auto-start VTQ 5 when Windows starts"},
        {3, 1009, "Add VTQ 5 icon to the desktop"},
        {4, 1010, "You are now ready to install Vistrel 5."},
        {4, 1011,
         "Press the Next button to begin the installation or the Back button to change your selections."},
        {4, 1009, "Installing Vistrel 5, please wait..."},
        {4, 1012, "Run Vistrel 5"},
    };
    CSetupWizardDlg wizard;
    wizard.OnInitDialog();
    for (const Label &label : labels) {
        // The loop only moves forward, so the table must stay sorted by page. It stops on reaching
        // page 4 and never presses Next there, so its labels are read before any installation.
        while (wizard.PageIndex() < label.page)
            wizard.OnOK();
        ASSERT_TRUE(wizard.Page()->HasItem(label.id)) << label.page << ": " << label.id;
        EXPECT_EQ(wizard.Page()->Item(label.id).text, label.text) << label.page << ": " << label.id;
    }
}

TEST_F(WizardTest, CancelAsksFirst) {
    CSetupWizardDlg wizard;
    wizard.OnInitDialog();
    // The answers are used in order: No leaves the result at 0 and the wizard open, Yes ends it
    // with IDCANCEL.
    os::ScriptMessageAnswers({os::MessageAnswer::No, os::MessageAnswer::Yes});
    wizard.OnCancel();
    EXPECT_EQ(wizard.Result(), 0);
    wizard.OnCancel();
    EXPECT_EQ(wizard.Result(), setup::IDCANCEL);
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you really want to cancel Vistrel 5 setup?");
    EXPECT_EQ(boxes[0].buttons, os::MessageButtons::YesNo);
}

TEST_F(WizardTest, WelcomeTextNamesABeta) {
    setup::g_FileVersion[3] = 3;
    CSetupWizardDlg wizard;
    wizard.OnInitDialog();
    EXPECT_EQ(wizard.Page()->Item(1003).text.substr(0, 28), "Vistrel ver. 5.01.02 Beta 3\n");
}

TEST_F(WizardTest, BrowsingChoosesTheFolderOrItsSubfolder) {
    fs::path empty = m_Sandbox.Root() / "empty";
    fs::create_directories(empty);
    fs::path full = m_Sandbox.Runtime().Folder().Write("full/x.txt", "x").parent_path();
    fs::path product = m_Sandbox.Runtime().Folder().Write("product/Vistcap5.exe", "x").parent_path();
    fs::path old = m_Sandbox.Runtime().Folder().Write("old/Vistcap.exe", "x").parent_path();
    struct Case {
        fs::path chosen;
        std::string installDir;
        std::size_t boxes;
    };
    // An empty folder or one holding Vistcap5.exe is taken as it is, while a folder with other
    // files gets a "Vistrel 5" subfolder. A folder with Vistcap.exe or one that doesn't exist is
    // refused with one message, and the install folder keeps its old value.
    for (const Case &c : {Case{empty, empty.string(), 0}, Case{full, (full / "Vistrel 5").string(), 0},
                          Case{product, product.string(), 0}, Case{old, "unchanged", 1},
                          Case{m_Sandbox.Root() / "missing" / "typed", "unchanged", 1}}) {
        SCOPED_TRACE(c.chosen.string());
        setup::g_InstallDir = "unchanged";
        setup::CDestinationPage page;
        CSetupWizardDlg wizard;
        page.OnInitDialog(wizard);
        setup::SetBrowseAnswers({c.chosen.string()});
        page.OnBrowse();
        EXPECT_EQ(setup::g_InstallDir, c.installDir);
        EXPECT_EQ(page.Item(1013).text, c.installDir);
        EXPECT_EQ(os::TakeShownMessages().size(), c.boxes);
        EXPECT_TRUE(fs::is_directory(c.chosen) || c.boxes == 1); // a user's empty folder stays
    }
}

TEST_F(WizardTest, BrowsingLeavesNoFolderItMadeForThePreselection) {
    setup::CDestinationPage page;
    CSetupWizardDlg wizard;
    page.OnInitDialog(wizard);
    // No browse answer is queued here, so the dialog counts as cancelled and must not leave the
    // proposed install folder behind on disk.
    page.OnBrowse(); // cancelled
    EXPECT_FALSE(fs::exists(m_Sandbox.InstallFolder()));
}

TEST_F(WizardTest, OldCopiesAreRecognisedWhateverTheCaseOfTheirNames) {
    fs::path old = m_Sandbox.Runtime().Folder().Write("old/VISTCAP.EXE", "x").parent_path();
    setup::g_InstallDir = "unchanged";
    setup::CDestinationPage browsing;
    CSetupWizardDlg wizard;
    browsing.OnInitDialog(wizard);
    setup::SetBrowseAnswers({old.string()});
    browsing.OnBrowse();
    EXPECT_EQ(setup::g_InstallDir, "unchanged");
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, setup::LoadResString(14));

    m_Sandbox.Runtime().Folder().Write("Program Files/Vistrel 5/VISTCAP5.EXE", "x");
    setup::g_InstallDir = m_Sandbox.InstallFolder().string();
    // With g_FreshInstall at 0 and the upper-case program file in the install folder, the page
    // must show the upgrade text, string 19, as soon as it opens.
    setup::g_FreshInstall = 0;
    setup::CDestinationPage upgrading;
    upgrading.OnInitDialog(wizard);
    EXPECT_EQ(upgrading.Item(1006).text, setup::LoadResString(19));
}

TEST_F(WizardTest, ScriptDrivesTheWholeWizard) {
    CSetupWizardDlg wizard;
    // Steps are split at semicolons and line breaks. The second "next" has no effect because the
    // agreement isn't accepted yet; after "accept" the steps lead through destination, group and
    // ready to the installation, and the last "next" finishes.
    EXPECT_EQ(wizard.DoModal(
                  setup::SplitWizardScript("next;next;accept;next\nnext;group=Capture;next;next;run=1;next")),
              setup::IDOK);
    EXPECT_EQ(setup::g_ProgramGroup, "Capture");
    EXPECT_EQ(setup::g_RunAfterInstall, 1);
    // Next is refused on the agreement until it is accepted; an unfinished script cancels.
    setup::g_Accepted = 0;
    CSetupWizardDlg unfinished;
    // The first "next" reaches the agreement and the other two are refused there, so the page
    // index stays 1.
    EXPECT_EQ(unfinished.DoModal({"next", "next", "next"}), setup::IDCANCEL);
    EXPECT_EQ(unfinished.PageIndex(), 1);
}

} // namespace
