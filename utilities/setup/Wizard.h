#pragma once
// The setup wizard: a frame with Back, Next and Cancel and one page at a
// time (welcome, agreement, destination, program group, ready), each page a
// set of controls by id. There is no window system here: the frame and pages
// are a state machine over that control model, driven by clicks (a script of
// them, or tests); a real dialog front end would drive the same calls.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace setup {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct CControl {
    std::string text;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> items; // a combo box's list

    static CControl Make(std::string label, bool shown = true) {
        CControl control;
        control.text = std::move(label);
        control.visible = shown;
        return control;
    }
};

class CSetupWizardDlg;

class CPage {
public:
    virtual ~CPage() = default;
    virtual void OnInitDialog(CSetupWizardDlg &frame) = 0;
    // Stores the page's data into the globals as the page goes.
    virtual void DestroyWindow() {}
    virtual void OnCommand(CSetupWizardDlg &, int) {}
    CControl &Item(int id) { return m_Controls[id]; }
    bool HasItem(int id) const { return m_Controls.count(id) != 0; }

protected:
    std::map<int, CControl> m_Controls;
};

class CWelcomePage : public CPage {
public:
    void OnInitDialog(CSetupWizardDlg &frame) override;
};

class CAgreementPage : public CPage {
public:
    void OnInitDialog(CSetupWizardDlg &frame) override;
    void OnCommand(CSetupWizardDlg &frame, int id) override;
    void OnDecline(CSetupWizardDlg &frame);
    void OnAccept(CSetupWizardDlg &frame);
    const std::string &AgreementText() const { return m_Text; }

private:
    std::string m_Text;
    int m_Radio = -1;
};

class CDestinationPage : public CPage {
public:
    void OnInitDialog(CSetupWizardDlg &frame) override;
    void DestroyWindow() override;
    void OnCommand(CSetupWizardDlg &frame, int id) override;
    void OnBrowse();
    void UpdateFolderNote();

private:
    std::string m_SavedNote;
    int m_Radio = 0;
};

class CProgramGroupPage : public CPage {
public:
    void OnInitDialog(CSetupWizardDlg &frame) override;
    void DestroyWindow() override;
};

class CReadyPage : public CPage {
public:
    void OnInitDialog(CSetupWizardDlg &frame) override;
};

// The shell's folder browser: given the title and the folder to preselect,
// the folder chosen (possibly typed, so possibly invalid), or nullopt when
// cancelled. Headless, answers come from SetBrowseAnswers.
using FolderBrowser =
    std::function<std::optional<std::string>(const std::string &title, const std::string &preselect)>;
void SetFolderBrowser(FolderBrowser browser);
void SetBrowseAnswers(std::vector<std::string> answers);

class CSetupWizardDlg {
public:
    CSetupWizardDlg();
    ~CSetupWizardDlg();

    void OnInitDialog();
    void OnOK();
    void OnBack();
    void OnCancel();

    // 0 while the wizard runs, then IDOK or IDCANCEL.
    int Result() const { return m_Result; }
    int PageIndex() const { return m_PageIndex; }
    CPage *Page() { return m_Page.get(); }
    const std::string &Caption() const { return m_Caption; }
    CControl &NextButton() { return m_Next; }
    CControl &BackButton() { return m_Back; }
    CControl &CancelButton() { return m_Cancel; }
    CControl &Picture() { return m_Picture; }
    void SetCaption(std::string caption) { m_Caption = std::move(caption); }
    // The number of times the installation ran (tests).
    int Installations() const { return m_Installations; }
    // What the installation returned (0 when everything was done).
    int InstallResult() const { return m_InstallResult; }

    // Runs the wizard over a script of user actions: "next", "back", "cancel",
    // "accept", "decline", "allusers", "currentuser", "browse=<folder>",
    // "group=<name>", "autostart=0|1", "desktop=0|1", "run=0|1". Cancel
    // questions are answered by the message-box answers. When the script ends
    // with the wizard still open, the wizard is closed as cancelled. The result.
    int DoModal(const std::vector<std::string> &script);

private:
    void CommonPlacement();
    void Act(const std::string &action);

    CControl m_Cancel = CControl::Make("Cancel");
    CControl m_Picture = CControl::Make("", false);
    CControl m_Back = CControl::Make("< &Back");
    CControl m_Next = CControl::Make("&Next >");
    int m_PageIndex = -1;
    std::unique_ptr<CPage> m_Page;
    std::string m_Title;
    std::string m_Caption = "Vistrel 5 Setup";
    int m_Result = 0;
    int m_Installations = 0;
    int m_InstallResult = 0;
};

// The user actions of a script text: words separated by ";" or line breaks.
std::vector<std::string> SplitWizardScript(const std::string &text);

} // namespace setup
