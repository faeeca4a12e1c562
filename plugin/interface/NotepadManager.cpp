#include "plugin/interface/NotepadManager.h"

#include "plugin/core/PlayerControl.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/ObjectGroup.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "os/Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

CNotepadManager g_NotepadManager;

namespace {

constexpr const char *kGroupName = "NotepadGroup";
constexpr const char *kNoticeGroupName = "FadingItemNot";
// The longest base name of a concept line.
constexpr std::size_t kBaseNameMax = 31;
// The longest dialogue name that fits "Data\dialogs\<name>.dlg" in 255 characters.
constexpr std::size_t kDialogNameMax = 237;

struct SConceptLine {
    int activity = 0;
    std::string baseName;
    int row = -1;
};

// The id without its two-letter prefix and underscore, cut before the first
// digit; empty when the row is not a notepad concept.
std::string BaseName(const char *id) {
    if (!id || std::strlen(id) < 3 || id[2] != '_')
        return {};
    std::string base;
    for (const char *c = id + 3; *c && !std::isdigit(static_cast<unsigned char>(*c)); ++c)
        base.push_back(*c);
    if (base.size() > kBaseNameMax)
        base.resize(kBaseNameMax);
    return base;
}

// One line per base name: a known concept replaces an earlier one of the same
// name; during a dialogue the replaced row is forgotten in the table.
std::vector<SConceptLine> CollectLines(int dialogRow, bool inDialogue) {
    std::vector<SConceptLine> lines;
    const int count = g_ArrayManager.GetConceptCount();
    for (int row = 0; row < count; ++row) {
        const std::string base = BaseName(g_ArrayManager.GetConceptIdFromIndex(row));
        if (base.empty())
            continue;
        if (inDialogue && g_ArrayManager.GetConceptDialogIndex(row) != dialogRow)
            continue;
        const int activity = g_ArrayManager.GetConceptActivityFromIndex(row);
        auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const SConceptLine &line) { return line.baseName == base; });
        if (found == lines.end()) {
            lines.push_back({activity, base, row});
            continue;
        }
        if (activity == 0)
            continue;
        if (inDialogue && found->activity != 0)
            g_ArrayManager.SetConceptActivityFromIndex(found->row, 0);
        found->activity = activity;
        found->row = row;
    }
    // The heroine's own line comes first.
    auto heroine = std::find_if(lines.begin(), lines.end(), [](const SConceptLine &line) {
        return os::EqualsNoCase(line.baseName, "nirel");
    });
    if (heroine != lines.end())
        std::rotate(lines.begin(), heroine, heroine + 1);
    return lines;
}

} // namespace

CNotepadManager::CNotepadManager() = default;
CNotepadManager::~CNotepadManager() = default;

void CNotepadManager::Init() {
    g_InterfaceManager.RemoveGroup(kGroupName);
    m_Dialog.reset();
    m_Group = nullptr;
    m_Lines.clear();
    ClearNotice();
    m_LineCount = 0;
    m_CloseRequest = 0;
    m_ChosenConcept = -1;
    m_ConceptPlayed = false;

    auto group = std::make_unique<CObjectGroup>(kGroupName, 1);
    auto top = std::make_unique<CStaticObject>("NotpadBkg0");
    top->SetSprite("Cal_CalepinHaut", false);
    top->SetScaledPosition(0, -20);
    top->SetScaledSize(256, 256);
    group->AddObject(std::move(top), true);
    auto bottom = std::make_unique<CStaticObject>("NotpadBkg1");
    bottom->SetSprite("Cal_CalepinBas", false);
    bottom->SetScaledPosition(0, 236);
    bottom->SetScaledSize(256, 256);
    group->AddObject(std::move(bottom), true);
    auto back = std::make_unique<CBaseButton>("Back");
    back->SetApplyBitDepth(true);
    back->SetSprite("Cal_Retour", false);
    back->SetRollOverSprite("Cal_Retour_Roll", false);
    back->SetPressedSprite("Cal_Retour_On", false);
    back->SetScaledPosition(98, 361);
    back->SetScaledSize(32, 32);
    back->SetScaledHitArea(0, 10, 38, 22);
    back->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &m_CloseRequest, 1));
    back->AddBehavior(std::make_unique<CSetTextBehavior>(kEventHighlighted, g_InterfaceManager.GetToolTip(),
                                                         g_ArrayManager.GetGameString("TT_Menu_Close")));
    group->AddObject(std::move(back), true);
    m_Group = group.get();
    Rebuild();
    g_InterfaceManager.AddGroup(std::move(group), false);
}

void CNotepadManager::RemoveLines() {
    for (CInterfaceObject *line : m_Lines)
        m_Group->RemoveObject(line);
    m_Lines.clear();
}

void CNotepadManager::Rebuild() {
    if (!m_Group)
        return;
    DialogBase *dialog = g_DialogReactor.GetCurrentDialog();
    const int dialogRow = dialog ? g_ArrayManager.GetIndexFromDialogId(dialog->GetName().c_str()) : -1;
    RemoveLines();
    m_LineCount = 0;
    for (const SConceptLine &line : CollectLines(dialogRow, dialog != nullptr)) {
        if (line.activity != 1)
            continue;
        const int y = 111 + (dialog ? 21 : 22) * m_LineCount;
        AddLine(line.baseName, line.row, y, dialog != nullptr, dialog && dialog->HasConcept(line.row));
        ++m_LineCount;
    }
}

void CNotepadManager::AddLine(const std::string &baseName, int row, int y, bool inDialogue, bool offered) {
    const std::string picture = "Cal_" + baseName;
    std::unique_ptr<CInterfaceObject> widget;
    if (offered) {
        auto button = std::make_unique<CBaseButton>(baseName);
        button->SetApplyBitDepth(true);
        button->SetSprite(picture, false);
        button->SetRollOverSprite(picture + "_Roll", false);
        button->SetPressedSprite(picture + "_On", false);
        button->SetScaledHitArea(0, 7, 128, 17);
        button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, &m_ChosenConcept, row));
        widget = std::move(button);
    } else {
        auto line = std::make_unique<CStaticObject>(baseName);
        line->SetApplyBitDepth(true);
        line->SetSprite(picture, false);
        // Greyed out: the dialogue has nothing to say about it.
        if (inDialogue)
            line->SetAlpha(0.5f);
        widget = std::move(line);
    }
    widget->SetScaledPosition(45, y);
    widget->SetScaledSize(128, 32);
    if (offered)
        widget->SetScaledHitArea(0, 7, 128, 17);
    m_Lines.push_back(widget.get());
    m_Group->AddObject(std::move(widget), true);
}

void CNotepadManager::SetActive(bool active) {
    if (!m_Group)
        return;
    const bool wasActive = m_Group->IsActive();
    m_Group->SetActive(active);
    if (active != wasActive)
        g_InterfaceManager.SetMenuMode(active);
}

void CNotepadManager::Process() {
    DialogBase *current = g_DialogReactor.GetCurrentDialog();
    if (current && !g_DialogReactor.IsBusy() && !g_DialogReactor.IsPaused()) {
        if (m_Group && !m_Group->IsActive())
            Rebuild();
        SetActive(true);
    }
    // A finished dialogue, or one that failed to load.
    if (current != m_Dialog.get())
        m_Dialog.reset();
    if (!IsVisible())
        return;
    if (m_ChosenConcept != -1 && current) {
        current->PlayConcept(m_ChosenConcept);
        m_ChosenConcept = -1;
        m_ConceptPlayed = true;
    }
    if (current && m_LineCount == 0)
        m_CloseRequest = 1;
    if (g_DialogReactor.IsBusy())
        SetActive(false);
    if (m_CloseRequest == 0)
        return;
    m_CloseRequest = 0;
    SetActive(false);
    Close();
    if (!GetPlayerControl().IsMouseControl())
        if (CMouse *mouse = g_InterfaceManager.GetMouse())
            mouse->SetPosition(-99, -99);
}

void CNotepadManager::Close() {
    DialogBase *current = g_DialogReactor.GetCurrentDialog();
    if (!current)
        return;
    // Without a closing concept of its own the dialogue would never end.
    const int closing = current->GetClosingConceptRow();
    if ((m_LineCount == 0 && !m_ConceptPlayed) || closing < 0 || !current->HasConcept(closing)) {
        g_DialogReactor.EndDialog();
        return;
    }
    const std::size_t queued = g_DialogReactor.GetQueue().size();
    current->PlayConcept(closing);
    // A closing concept with no case that holds queues nothing: nothing
    // would ever end the dialogue, and the notepad would replay it.
    if (g_DialogReactor.GetQueue().size() == queued)
        g_DialogReactor.EndDialog();
}

// The board does not open during a talk. One the player opened just before
// the talk started is closed by it: left open, its documents page took the
// notepad's clicks, and the talk's cut-scene mode kept the board's keys from
// closing it, so nothing could end the talk. A held item or a close-up stays.
void CNotepadManager::CloseBoardForTalk() {
    const int state = g_InventoryManager.GetState();
    if (state == kInventoryBoard || state == kInventoryDocuments)
        g_InventoryManager.ShowInventory(false);
}

void CNotepadManager::StartDialog(const char *name) {
    const char *shown = name ? name : "";
    if (g_DialogReactor.GetCurrentDialog()) {
        Assert("CNotepadManager::StartDialog : A dialog is already playing while starting dialog '%s'!!",
               shown);
        return;
    }
    m_Dialog.reset();
    if (std::strlen(shown) > kDialogNameMax) {
        Assert("CNotepadManager::StartDialog : The dialog name '%.40s...' is too long", shown);
        return;
    }
    const std::string path = std::string("Data\\dialogs\\") + shown + ".dlg";
    m_Dialog = std::make_unique<CMorvaneDialog>(shown, g_DialogReactor, g_DialogConditionEvaluator);
    if (!m_Dialog->Load(path.c_str()))
        return;
    m_Dialog->SaveIdleAnimations();
    g_DialogReactor.SetCurrentDialog(m_Dialog.get());
    CloseBoardForTalk();
    m_Dialog->PlayConcept(m_Dialog->GetOpeningConceptRow());
    m_ConceptPlayed = false;
}

void CNotepadManager::Show(bool show) {
    if (!m_Group)
        return;
    if (show && !m_Group->IsActive())
        Rebuild();
    SetActive(show);
}

bool CNotepadManager::IsVisible() const {
    return m_Group && m_Group->IsActive();
}

void CNotepadManager::ClearNotice() {
    g_InterfaceManager.RemoveGroup(kNoticeGroupName);
}

void CNotepadManager::OnCKReset() {
    g_InterfaceManager.RemoveGroup(kGroupName);
    m_Group = nullptr;
    m_Lines.clear();
    // The reactor would go on running the dialogue, its line and its queue
    // until its own reset, and refuse the next one.
    g_DialogReactor.ForgetDialog(m_Dialog.get());
    m_Dialog.reset();
    ClearNotice();
    m_LineCount = 0;
    m_ChosenConcept = -1;
    m_ConceptPlayed = false;
    m_CloseRequest = 0;
}
