/*
 * Holds the widgets of a group in one vector, lowest Z-order first, and both walks over it rely on
 * that order. Draw runs from the front, so higher widgets paint over lower ones; ProcessInput runs
 * from the back, so the highest sees the input first. Sorting happens in AddObject alone, so a
 * Z-order changed later counts from the next addition. Drawing depends on m_Active, input on
 * m_Enabled as well.
 */
#include "plugin/interface/ObjectGroup.h"

#include "shared/DebugLog.h"

#include <algorithm>

CObjectGroup::CObjectGroup(const std::string &name, int layer) : m_Name(name), m_Layer(layer) {
    m_Objects.reserve(8);
}

CObjectGroup::~CObjectGroup() {
    m_Objects.clear();
}

// Strictly less, as the sort requires: two equal orders compare false both ways.
bool CObjectGroup::ZOrderIsLess(const std::unique_ptr<CInterfaceObject> &a,
                                const std::unique_ptr<CInterfaceObject> &b) {
    return a->GetZOrder() < b->GetZOrder();
}

void CObjectGroup::AddObject(std::unique_ptr<CInterfaceObject> object, bool visible) {
    if (!object) {
        Assert("CObjectGroup::AddObject : in_Object is NULL!");
        return;
    }
    // A duplicate name is reported but the widget still goes in; lookups by name then find
    // whichever comes first in Z-order.
    if (GetObject(object->GetName()))
        Assert("CInterfaceManager::AddObject : Object named %s already present!", object->GetName().c_str());
    // Taken before the move empties the pointer; after the sort the widget may no longer be the
    // last member.
    CInterfaceObject *added = object.get();
    m_Objects.push_back(std::move(object));
    // Stable, so that members of equal order keep the order they came in,
    // whatever the size of the group.
    std::stable_sort(m_Objects.begin(), m_Objects.end(), ZOrderIsLess);
    added->SetVisible(visible);
}

CInterfaceObject *CObjectGroup::GetObject(const std::string &name) {
    for (const auto &object : m_Objects)
        if (object->GetName() == name)
            return object.get();
    return nullptr;
}

void CObjectGroup::RemoveObject(const std::string &name) {
    const auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
                                    [&name](const auto &object) { return object->GetName() == name; });
    if (found != m_Objects.end())
        m_Objects.erase(found);
}

// Compares addresses, so it picks the right widget even when names repeat. The caller's pointer
// dangles once the member is erased.
void CObjectGroup::RemoveObject(const CInterfaceObject *object) {
    const auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
                                    [object](const auto &member) { return member.get() == object; });
    if (found != m_Objects.end())
        m_Objects.erase(found);
}

// Deactivating leaves m_Enabled as it was, but the next activation sets it again, so a disabled
// group that is hidden and shown comes back enabled.
void CObjectGroup::SetActive(bool active) {
    m_Active = active;
    if (active) {
        m_Enabled = true;
        return;
    }
    // No button of a hidden screen stays highlighted.
    for (const auto &object : m_Objects)
        if (CButtonState *state = object->GetButtonState())
            state->SetHighlighted(false);
}

void CObjectGroup::SetPausable(bool pausable) {
    m_Pausable = pausable;
}

void CObjectGroup::SetEnabled(bool enabled) {
    m_Enabled = enabled;
}

void CObjectGroup::SetAlpha(float alpha) {
    for (const auto &object : m_Objects)
        object->SetAlpha(alpha);
}

void CObjectGroup::Move(int dx, int dy) {
    for (const auto &object : m_Objects) {
        const CInterfacePosition position = object->GetPosition();
        object->SetPosition(position.x + dx, position.y + dy);
    }
}

void CObjectGroup::ProcessInput(CInterfaceInput *input) {
    // The cursor layer is excused from being active, not from being enabled.
    if ((!m_Active && m_Layer != kMouseLayer) || !m_Enabled)
        return;
    // Top-most first; the actions a member triggers run before the next member
    // sees the input. By index, so that an action that changes the members
    // never leaves the loop on a dangling iterator.
    for (std::size_t i = m_Objects.size(); i-- > 0;) {
        // An action may have shrunk the group: if five members drop to two during index 4, indices
        // 3 and 2 are skipped and the walk resumes at 1.
        if (i >= m_Objects.size())
            continue;
        CInterfaceObject *object = m_Objects[i].get();
        object->ProcessInput(input);
        object->ExecuteBehaviors();
    }
}

void CObjectGroup::Draw() {
    if (!m_Active)
        return;
    for (std::size_t i = 0; i < m_Objects.size(); ++i) {
        m_Objects[i]->PreDraw();
        m_Objects[i]->Draw();
    }
}

CInterfaceObject *CObjectGroup::GetObjectAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Objects.size()))
        return nullptr;
    return m_Objects[static_cast<std::size_t>(index)].get();
}
