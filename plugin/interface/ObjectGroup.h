#pragma once
// A named layer of widgets: one screen or panel of the interface. The group
// owns its widgets, keeps them sorted by Z-order, hands the frame's input to
// them top-most first and draws them bottom-most first. Showing or hiding a
// screen is switching its group active or inactive.

#include "plugin/interface/InterfaceObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Layers in use: 0 to 2 ordinary screens, 3 modal screens, 4 the tooltip, 5 the
// fade, 7 the cursor (which takes input even while inactive).
inline constexpr int kModalLayer = 3;
inline constexpr int kToolTipLayer = 4;
inline constexpr int kFadeLayer = 5;
inline constexpr int kMouseLayer = 7;

class CObjectGroup {
public:
    CObjectGroup(const std::string &name, int layer);
    // Destroys every member, then the name.
    virtual ~CObjectGroup();
    CObjectGroup(const CObjectGroup &) = delete;
    CObjectGroup &operator=(const CObjectGroup &) = delete;

    // Takes the widget in, re-sorts the members by Z-order (a new member goes
    // after those of equal order) and sets its visibility.
    void AddObject(std::unique_ptr<CInterfaceObject> object, bool visible);
    // The first member of that name (exact comparison); null when none.
    CInterfaceObject *GetObject(const std::string &name);
    // Destroys the first member of that name; nothing when none.
    void RemoveObject(const std::string &name);
    // Destroys that very member; nothing when it is not one.
    void RemoveObject(const CInterfaceObject *object);
    // Activating also enables; deactivating takes every highlight off.
    void SetActive(bool active);
    void SetPausable(bool pausable);
    void SetEnabled(bool enabled);
    void SetAlpha(float alpha);
    // Every member moves by (dx, dy).
    void Move(int dx, int dy);
    // Members from the top-most down: each one's input, then its behaviours.
    void ProcessInput(CInterfaceInput *input);
    // Members from the bottom-most up, while the group is active.
    void Draw();

    const std::string &GetName() const { return m_Name; }
    int GetLayer() const { return m_Layer; }
    bool IsActive() const { return m_Active; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsPausable() const { return m_Pausable; }
    int GetObjectCount() const { return static_cast<int>(m_Objects.size()); }
    // Members in their order (lowest Z-order first); null out of range.
    CInterfaceObject *GetObjectAt(int index) const;

    static bool ZOrderIsLess(const std::unique_ptr<CInterfaceObject> &a,
                             const std::unique_ptr<CInterfaceObject> &b);

private:
    std::vector<std::unique_ptr<CInterfaceObject>> m_Objects;
    std::string m_Name;
    std::int32_t m_Layer;
    bool m_Active = false;
    bool m_Enabled = true;
    bool m_Pausable = true;
};
