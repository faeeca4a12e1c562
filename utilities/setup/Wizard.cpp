/*
 * Runs the setup wizard as a state machine over one page index. OnOK steps the index, destroys the
 * old page and builds the next; OnBack reuses it by stepping back two first. Pages keep their
 * choices in globals, stored on a click or when the page is destroyed, so a page rebuilt later
 * shows them again. After the ready page, the next step runs the installation and the one after
 * that ends with IDOK. DoModal opens the first page and feeds script actions to Act, which turns
 * them into the button presses and control changes a user could make.
 */
#include "Wizard.h"

#include "InstallEngine.h"
#include "SetupStrings.h"

#include "os/Files.h"
#include "os/MessageBox.h"
#include "os/Paths.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace setup {

namespace {

// Answers still to be given by the scripted browser, taken from the front.
std::vector<std::string> g_BrowseAnswers;

// Running out of answers counts as a cancel, which also ends the retry loop in OnBrowse.
std::optional<std::string> ScriptedBrowser(const std::string &, const std::string &) {
    if (g_BrowseAnswers.empty())
        return std::nullopt;
    std::string answer = g_BrowseAnswers.front();
    g_BrowseAnswers.erase(g_BrowseAnswers.begin());
    return answer;
}

FolderBrowser g_Browser = ScriptedBrowser;

// A folder that does not exist counts as empty. OnBrowse relies on this when the user picks the
// folder it made and has just removed again: the path is then taken as it stands, without a
// subfolder.
bool FolderIsEmpty(const std::string &folder) {
    std::error_code ec;
    return !fs::exists(folder, ec) || fs::is_empty(folder, ec);
}

// Names are matched without regard to case, as on the system the product
// comes from: an old copy may hold "VISTCAP.EXE".
bool Holds(const std::string &folder, const char *name) {
    std::error_code ec;
    return !folder.empty() && fs::exists(os::ResolvePath(name, folder), ec);
}

// The pattern must hold three int conversions and then one %s, in that order. Text beyond 255
// characters is cut off.
std::string Format4(const std::string &pattern, int a, int b, int c, const char *suffix) {
    char text[256];
    std::snprintf(text, sizeof text, pattern.c_str(), a, b, c, suffix);
    return text;
}

} // namespace

// An empty function brings the scripted browser back, so g_Browser can be called without a test.
void SetFolderBrowser(FolderBrowser browser) {
    g_Browser = browser ? std::move(browser) : FolderBrowser(ScriptedBrowser);
}

void SetBrowseAnswers(std::vector<std::string> answers) {
    g_BrowseAnswers = std::move(answers);
}

void CWelcomePage::OnInitDialog(CSetupWizardDlg &) {
    // The numbers 5, 1, 3 and 2 give "Vistrel ver. 5.01.03 Beta 2"; a fourth number of 0 leaves
    // the beta part out.
    Item(1003).text =
        Format4("Vistrel ver. %d.%02d.%02d %s", g_FileVersion[0], g_FileVersion[1], g_FileVersion[2],
                g_FileVersion[3] != 0 ? ("Beta " + std::to_string(g_FileVersion[3])).c_str() : "") +
        "\nCarvello Technology LLC\n" + g_MakerWebAddress;
}

void CAgreementPage::OnInitDialog(CSetupWizardDlg &) {
    // The agreement belongs to the package, beside the setup program.
    m_Text = os::ReadTextFile(fs::path(g_SourceDir) / "agreement.txt").value_or("");
    Item(1000).text = m_Text;
    Item(1000).enabled = true;
    // An earlier acceptance is shown again when the user comes back to this page. The Next button
    // is set to match by the frame, in OnOK.
    m_Radio = g_Accepted ? 1 : 0;
    Item(1001).text = "I DO NOT accept this agreement";
    Item(1002).text = "I ACCEPT the above agreement";
    Item(1001).checked = m_Radio == 0;
    Item(1002).checked = m_Radio == 1;
}

// The two buttons exclude each other only through this code, and they must be set before the
// handler is called, since OnDecline looks at the checked state.
void CAgreementPage::OnCommand(CSetupWizardDlg &frame, int id) {
    if (id == 1001) {
        Item(1001).checked = true;
        Item(1002).checked = false;
        OnDecline(frame);
    } else if (id == 1002) {
        Item(1001).checked = false;
        Item(1002).checked = true;
        OnAccept(frame);
    }
}

void CAgreementPage::OnDecline(CSetupWizardDlg &frame) {
    if (Item(1001).checked) {
        frame.NextButton().enabled = false;
        g_Accepted = 0;
    }
}

void CAgreementPage::OnAccept(CSetupWizardDlg &frame) {
    frame.NextButton().enabled = true;
    g_Accepted = 1;
}

void CDestinationPage::OnInitDialog(CSetupWizardDlg &) {
    Item(1006).text = "To install into a different folder, Click Browse, and select another forder.";
    // The note is kept before UpdateFolderNote may replace it, so that it can be put back when
    // another folder is chosen.
    m_SavedNote = Item(1006).text;
    UpdateFolderNote();
    Item(1013).text = g_InstallDir;
    Item(1001).text = "Install for the Current User only";
    Item(1002).text =
        "Install for All Users of this computer (you should be an Administrator to install that way)";
    Item(1005).text = "B&rowse...";
    m_Radio = g_AllUsers ? 1 : 0;
    Item(1001).checked = m_Radio == 0;
    Item(1002).checked = m_Radio == 1;
}

// Runs on Back as well as Next. The program group page reads g_AllUsers, so it must be stored
// before that page is built. The folder needs no storing here, as OnBrowse sets it at once.
void CDestinationPage::DestroyWindow() {
    g_AllUsers = Item(1002).checked ? 1 : 0;
}

void CDestinationPage::OnCommand(CSetupWizardDlg &, int id) {
    if (id == 1005)
        OnBrowse();
    else if (id == 1001 || id == 1002) {
        Item(1001).checked = id == 1001;
        Item(1002).checked = id == 1002;
    }
}

void CDestinationPage::UpdateFolderNote() {
    // The other note appears only when this is not a fresh install and the chosen folder already
    // holds the product.
    bool previous = !g_FreshInstall && Holds(g_InstallDir, kProductExe);
    Item(1006).text = previous ? LoadResString(19) : m_SavedNote;
}

void CDestinationPage::OnBrowse() {
    // The install folder is made so that the browser can preselect it, and
    // goes again afterwards when it was made here and stayed empty. A folder
    // of the user's is never removed.
    std::error_code ec;
    // create_directory returns true only when it made the folder itself, so a folder that was
    // there before is left alone below.
    bool made = !g_InstallDir.empty() && fs::create_directory(g_InstallDir, ec);
    std::optional<std::string> chosen;
    // An answer that is not a folder brings a message and another try. After 16 such answers
    // chosen is empty, which has the same effect as a cancel.
    for (int attempt = 0; attempt < 16; ++attempt) {
        chosen = g_Browser(LoadResString(12), g_InstallDir);
        if (!chosen || fs::is_directory(*chosen, ec))
            break;
        os::ShowMessage(LoadResString(13), LoadResString(57344), os::MessageIcon::None,
                        os::MessageButtons::Ok);
        chosen.reset();
    }
    if (made && FolderIsEmpty(g_InstallDir))
        fs::remove(g_InstallDir, ec);
    if (!chosen || chosen->empty())
        return;
    std::string folder = *chosen;
    // Trailing separators go, so "/opt/" becomes "/opt", but a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A folder with the old product is refused, and the earlier g_InstallDir stays in force.
    if (Holds(folder, kOldProductExe)) {
        os::ShowMessage(LoadResString(14), LoadResString(57344), os::MessageIcon::None,
                        os::MessageButtons::Ok);
        return;
    }
    // A folder in use by other files gets a subfolder: "/opt" with files in it becomes
    // "/opt/Vistrel 5", and "/" becomes "/Vistrel 5" without a doubled separator. An empty folder,
    // or one that already holds the product, is used directly.
    if (!Holds(folder, kProductExe) && !FolderIsEmpty(folder))
        folder = (folder == "/" ? std::string() : folder) + "/Vistrel 5";
    g_InstallDir = folder;
    Item(1013).text = g_InstallDir;
    UpdateFolderNote();
}

void CProgramGroupPage::OnInitDialog(CSetupWizardDlg &) {
    Item(1008).text = "Auto-start VTQ 5 when Windows starts";
    Item(1009).text = "Add VTQ 5 icon to the desktop";
    Item(1008).checked = g_AutoStart != 0;
    Item(1009).checked = g_DesktopIcon != 0;
    Item(1007).text = g_ProgramGroup;
    // The existing groups offered depend on the user scope chosen on the page before. If the
    // folder can't be read, the list stays empty.
    std::string programs = ShellFolder(g_AllUsers != 0, "Programs");
    std::error_code ec;
    if (!programs.empty())
        for (fs::directory_iterator it(programs, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec))
                Item(1007).items.push_back(it->path().filename().string());
    // Directory iteration has no defined order.
    std::sort(Item(1007).items.begin(), Item(1007).items.end());
}

void CProgramGroupPage::DestroyWindow() {
    g_AutoStart = Item(1008).checked ? 1 : 0;
    g_DesktopIcon = Item(1009).checked ? 1 : 0;
    g_ProgramGroup = Item(1007).text;
}

void CReadyPage::OnInitDialog(CSetupWizardDlg &) {
    Item(1010).text = "You are now ready to install Vistrel 5.";
    Item(1011).text =
        "Press the Next button to begin the installation or the Back button to change your selections.";
    // These two start hidden; OnOK shows the first during the installation and the second after
    // it.
    Item(1009) = CControl::Make("Installing Vistrel 5, please wait...", false);
    Item(1012) = CControl::Make("Run Vistrel 5", false);
}

CSetupWizardDlg::CSetupWizardDlg() = default;
CSetupWizardDlg::~CSetupWizardDlg() = default;

void CSetupWizardDlg::OnInitDialog() {
    OnOK();
}

// Undoes what the agreement page changed: its own caption, the hidden picture and a Next button
// that may be disabled.
void CSetupWizardDlg::CommonPlacement() {
    m_Caption = m_Title;
    m_Picture.visible = true;
    m_Next.enabled = true;
}

void CSetupWizardDlg::OnOK() {
    ++m_PageIndex;
    // The ready page is kept from index 5 on, because the installation step and the final step
    // still use its controls. Before that, the old page must store its choices before the new one
    // reads them.
    if (m_Page && m_PageIndex < 5) {
        m_Page->DestroyWindow();
        m_Page.reset();
    }
    // The first caption is saved once as the title, before the agreement page replaces it.
    if (m_Title.empty())
        m_Title = m_Caption;
    switch (m_PageIndex) {
    case 0:
        m_Page = std::make_unique<CWelcomePage>();
        m_Page->OnInitDialog(*this);
        m_Back.visible = false;
        CommonPlacement();
        break;
    case 1:
        m_Next.enabled = g_Accepted != 0;
        m_Back.visible = true;
        m_Picture.visible = false;
        m_Page = std::make_unique<CAgreementPage>();
        m_Page->OnInitDialog(*this);
        m_Caption = LoadResString(7);
        break;
    case 2:
        m_Page = std::make_unique<CDestinationPage>();
        m_Page->OnInitDialog(*this);
        CommonPlacement();
        break;
    case 3:
        m_Page = std::make_unique<CProgramGroupPage>();
        m_Page->OnInitDialog(*this);
        CommonPlacement();
        break;
    case 4:
        m_Page = std::make_unique<CReadyPage>();
        m_Page->OnInitDialog(*this);
        CommonPlacement();
        break;
    case 5: {
        if (!m_Page)
            m_Page = std::make_unique<CReadyPage>();
        // Ids belong to a page, so 1009 here is the "please wait" text and not the desktop box of
        // the program group page.
        m_Page->Item(1010).visible = false;
        m_Page->Item(1011).visible = false;
        m_Page->Item(1009).visible = true;
        // Back and Cancel stay disabled after the installation; only Next is enabled again, and it
        // leads to the default case.
        m_Back.enabled = m_Next.enabled = m_Cancel.enabled = false;
        ++m_Installations;
        m_InstallResult = InstallFiles();
        m_Next.enabled = true;
        m_Next.text = LoadResString(8);
        m_Page->Item(1009).visible = false;
        m_Page->Item(1012).visible = true;
        m_Page->Item(1010).text = LoadResString(9);
        m_Page->Item(1011).text = LoadResString(10);
        m_Page->Item(1010).visible = m_Page->Item(1011).visible = true;
        break;
    }
    default:
        g_RunAfterInstall = m_Page && m_Page->Item(1012).checked ? 1 : 0;
        m_Result = IDOK;
        break;
    }
}

void CSetupWizardDlg::OnBack() {
    // OnOK adds one again, so going back from page 3 sets the index to 1 and then builds page 2.
    // The first page hides Back, which keeps the index from falling too low.
    m_PageIndex -= 2;
    OnOK();
}

void CSetupWizardDlg::OnCancel() {
    if (os::ShowMessage(LoadResString(11), LoadResString(57344), os::MessageIcon::Question,
                        os::MessageButtons::YesNo) == os::MessageAnswer::Yes)
        m_Result = IDCANCEL;
}

void CSetupWizardDlg::Act(const std::string &action) {
    // Only the first "=" separates, so "group=a=b" gives the value "a=b".
    std::size_t equals = action.find('=');
    std::string word = action.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : action.substr(equals + 1);
    // HasItem is asked first because Item would create a missing control. A hidden or disabled
    // control ignores the click, as it would for a user.
    auto click = [&](int id) {
        if (m_Page && m_Page->HasItem(id) && m_Page->Item(id).visible && m_Page->Item(id).enabled)
            m_Page->OnCommand(*this, id);
    };
    auto check = [&](int id) {
        if (m_Page && m_Page->HasItem(id) && m_Page->Item(id).visible)
            m_Page->Item(id).checked = value == "1";
    };
    if (word == "next" && m_Next.visible && m_Next.enabled)
        OnOK();
    else if (word == "back" && m_Back.visible && m_Back.enabled)
        OnBack();
    else if (word == "cancel" && m_Cancel.enabled)
        OnCancel();
    else if (word == "accept" && m_PageIndex == 1)
        click(1002);
    else if (word == "decline" && m_PageIndex == 1)
        click(1001);
    else if (word == "allusers" && m_PageIndex == 2)
        click(1002);
    else if (word == "currentuser" && m_PageIndex == 2)
        click(1001);
    else if (word == "browse" && m_PageIndex == 2) {
        // The answer goes to the front, so this click uses it ahead of those already waiting.
        g_BrowseAnswers.insert(g_BrowseAnswers.begin(), value);
        click(1005);
    } else if (word == "group" && m_PageIndex == 3)
        m_Page->Item(1007).text = value;
    else if (word == "autostart" && m_PageIndex == 3)
        check(1008);
    else if (word == "desktop" && m_PageIndex == 3)
        check(1009);
    else if (word == "run" && m_PageIndex >= 5)
        check(1012);
}

int CSetupWizardDlg::DoModal(const std::vector<std::string> &script) {
    OnInitDialog();
    for (const std::string &action : script) {
        // Actions after the wizard has ended are ignored. A cancel answered with anything but Yes
        // leaves the result at 0, and the script goes on.
        if (m_Result != 0)
            break;
        Act(action);
    }
    if (m_Result == 0)
        m_Result = IDCANCEL;
    return m_Result;
}

std::vector<std::string> SplitWizardScript(const std::string &text) {
    std::vector<std::string> actions;
    std::string current;
    for (char c : text) {
        // Empty actions are dropped, so "next;;accept\r\nnext" gives next, accept, next. Spaces
        // are kept and become part of the action.
        if (c == ';' || c == '\n' || c == '\r') {
            if (!current.empty())
                actions.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        actions.push_back(current);
    return actions;
}

} // namespace setup
