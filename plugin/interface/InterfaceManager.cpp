#include "plugin/interface/InterfaceManager.h"

#include "plugin/framework/Globals.h"
#include "plugin/interface/MorvaneFont.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/TextStatic.h"
#include "shared/DebugLog.h"

#include "engine/CKInputManager.h"

#include <algorithm>

CInterfaceManager g_InterfaceManager;

namespace {

constexpr const char *kMouseGroupName = "MouseGroup";
constexpr const char *kToolTipGroupName = "ToolTipGroup";
constexpr std::size_t kGroupRoom = 32;
constexpr std::size_t kFontRoom = 8;

} // namespace

CInterfaceManager::CInterfaceManager() = default;

CInterfaceManager::~CInterfaceManager() {
    m_Mouse = nullptr;
    m_ToolTip = nullptr;
    m_Groups.clear();
    m_Fonts.clear();
}

void CInterfaceManager::Init() {
    // Widgets see a held key once, not the keyboard's repeats.
    if (g_InputManager)
        g_InputManager->EnableKeyboardRepetition(false);
    m_Groups.reserve(kGroupRoom);
    m_Fonts.reserve(kFontRoom);
}

void CInterfaceManager::OnCKReset() {
    // The groups own the mouse and tooltip widgets; they go with them, and
    // the texts go before the fonts they draw with.
    m_Mouse = nullptr;
    m_ToolTip = nullptr;
    m_Groups.clear();
    m_Fonts.clear();
    m_DirectionAngle = -1.0f;
}

void CInterfaceManager::EnablePausableGroups(bool enable) {
    for (const auto &group : m_Groups)
        if (group->IsPausable())
            group->SetEnabled(enable);
}

void CInterfaceManager::ProcessUserInput() {}

void CInterfaceManager::Draw() {
    for (const auto &group : m_Groups)
        group->Draw();
}

bool CInterfaceManager::GroupIsLess(const std::unique_ptr<CObjectGroup> &a,
                                    const std::unique_ptr<CObjectGroup> &b) {
    return a->GetLayer() < b->GetLayer();
}

void CInterfaceManager::AddGroup(std::unique_ptr<CObjectGroup> group, bool active) {
    if (!group) {
        Assert("CInterfaceManager::AddGroup : in_Group is NULL!");
        return;
    }
    if (GetGroup(group->GetName()))
        Assert("CInterfaceManager::AddGroup : Group named %s already present!", group->GetName().c_str());
    CObjectGroup *added = group.get();
    m_Groups.push_back(std::move(group));
    // Stable: a new group lies over the groups of its layer already present.
    std::stable_sort(m_Groups.begin(), m_Groups.end(), GroupIsLess);
    added->SetActive(active);
}

CObjectGroup *CInterfaceManager::GetGroup(const std::string &name) const {
    for (const auto &group : m_Groups)
        if (group->GetName() == name)
            return group.get();
    return nullptr;
}

CObjectGroup *CInterfaceManager::GetGroupAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Groups.size()))
        return nullptr;
    return m_Groups[static_cast<std::size_t>(index)].get();
}

void CInterfaceManager::AddMouse(std::unique_ptr<CMouse> mouse, bool active) {
    if (!mouse) {
        Assert("CInterfaceManager::AddMouse : in_Mouse is NULL!");
        return;
    }
    if (m_Mouse)
        Assert("CInterfaceManager::AddMouse : Mouse already present.");
    m_Mouse = mouse.get();
    auto group = std::make_unique<CObjectGroup>(kMouseGroupName, kMouseLayer);
    group->SetPausable(false);
    group->AddObject(std::move(mouse), false);
    AddGroup(std::move(group), active);
}

void CInterfaceManager::AddFont(std::unique_ptr<CMorvaneFont> font) {
    if (font)
        m_Fonts.push_back(std::move(font));
}

CMorvaneFont *CInterfaceManager::GetFont(const std::string &name) const {
    for (const auto &font : m_Fonts)
        if (font->GetName() == name)
            return font.get();
    return nullptr;
}

void CInterfaceManager::AddToolTipText(std::unique_ptr<CTextStatic> text) {
    if (!text) {
        Assert("CInterfaceManager::AddToolTipText : NULL!");
        return;
    }
    if (m_ToolTip)
        Assert("CInterfaceManager::AddToolTipText : already present.");
    m_ToolTip = text.get();
    auto group = std::make_unique<CObjectGroup>(kToolTipGroupName, kToolTipLayer);
    group->AddObject(std::move(text), false);
    AddGroup(std::move(group), true);
}

void CInterfaceManager::ShowMouse(bool show) {
    if (!m_Mouse) {
        Assert("CInterfaceManager::ShowMouse : Mouse not present.");
        return;
    }
    m_Mouse->SetVisible(show);
}

void CInterfaceManager::SetCursor(int cursor) {
    if (m_Mouse)
        m_Mouse->SetCursor(cursor);
    m_Cursor = cursor;
}
