// The widgets and inventory state the interaction step below the interface
// drives: the keyboard mode's action icon, the debug overlay, the held item
// and the parked cursor.

#include "plugin/core/InteractLink.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/ObjectGroup.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"

#include <memory>

namespace {

// These names tie the build methods to the later lookups, which find the groups and the icon by
// name.
constexpr const char *kActionGroup = "CurrentActionGroup";
constexpr const char *kActionIcon = "CurrentAction";
constexpr const char *kDebugGroup = "InteractManagerDebug";
// Used for both coordinates, which puts the cursor left of and above the screen's origin.
constexpr int kParked = -99;

struct DebugWidget {
    const char *name;
    int x, y, width, height;
};
// The names are the keys that SetDebugText takes, so renaming an entry cuts off its callers
// without an error. The first seven are full-width lines stacked 20 units apart, from 418 to 538.
constexpr DebugWidget kDebugWidgets[] = {
    {"InteractManagerDebugText", 0, 418, 800, 20},
    {"InteractManagerDebugTextMouse", 0, 438, 800, 20},
    {"InteractManagerDebugTextDevLine1", 0, 458, 800, 20},
    {"InteractManagerDebugTextDevLine2", 0, 478, 800, 20},
    {"InteractManagerDebugTextDevLine3", 0, 498, 800, 20},
    {"InteractManagerDebugTextDevLine4", 0, 518, 800, 20},
    {"InteractManagerDebugTextDevLine5", 0, 538, 800, 20},
    {"InteractManagerDebugTextArrayName", 0, 140, 200, 20},
    {"InteractManagerDebugTextArrayContent", 0, 160, 250, 300},
    {"InteractManagerDebugTextDialogAnim", 560, 180, 250, 150},
    {"InteractManagerDebugTextAnimBloc", 560, 300, 250, 150},
    {"InteractManagerDebugTextScene", 560, 20, 240, 20},
    {"InteractManagerDebugVersion", 560, 0, 240, 20},
    {"InteractManagerDebugDataVersion", 560, 40, 240, 20},
};

// Background and icon start on the same 64 by 64 square at the left edge, from height 536 to 600;
// only the z order tells them apart.
std::unique_ptr<CStaticObject> Icon(const char *name, int z) {
    auto icon = std::make_unique<CStaticObject>(name);
    icon->SetScaledPosition(0, 536);
    icon->SetScaledSize(64, 64);
    icon->SetZOrder(z);
    return icon;
}

// Keeps no widget pointers. Each call looks its group up by name again, so a group that was
// removed or rebuilt leaves nothing stale here, and calls made before the group exists do nothing.
class CInterfaceInteractLink final : public CInteractLink {
public:
    const char *GetHeldItemName() const override { return g_InventoryManager.GetCurrentItemName(); }

    void ParkMouse() override {
        if (CMouse *mouse = g_InterfaceManager.GetMouse())
            mouse->SetPosition(kParked, kParked);
    }

    void BuildActionIcon() override {
        // Removing the old group first lets the icon be built repeatedly without two groups of the
        // same name.
        g_InterfaceManager.RemoveGroup(kActionGroup);
        auto group = std::make_unique<CObjectGroup>(kActionGroup, 0);
        auto background = Icon("Bkg", -10);
        background->SetSprite("Inv_FondIcone", false);
        group->AddObject(std::move(background), true);
        // The icon gets no sprite here; SetActionIcon supplies it.
        group->AddObject(Icon(kActionIcon, 5), true);
        g_InterfaceManager.AddGroup(std::move(group), false);
    }
    void ActivateActionIcon(bool active) override {
        if (CObjectGroup *group = g_InterfaceManager.GetGroup(kActionGroup))
            group->SetActive(active);
    }
    void SetActionIcon(const std::string &sprite, int x, int y, int width, int height) override {
        CObjectGroup *group = g_InterfaceManager.GetGroup(kActionGroup);
        // Null when the group is missing or when the object found is not a CStaticObject, so one
        // test covers both.
        auto *icon = group ? dynamic_cast<CStaticObject *>(group->GetObject(kActionIcon)) : nullptr;
        if (!icon)
            return;
        icon->SetSprite(sprite, false);
        // Only the icon is moved and resized; the background keeps the place it was built with.
        icon->SetScaledPosition(x, y);
        icon->SetScaledSize(width, height);
    }

    void BuildDebugOverlay() override {
        g_InterfaceManager.RemoveGroup(kDebugGroup);
        auto group = std::make_unique<CObjectGroup>(kDebugGroup, kToolTipLayer);
        CMorvaneFont *font = g_InterfaceManager.GetFont("Font");
        // The overlay prefers the font named Font and takes the default one when the manager does
        // not have it.
        if (!font)
            font = GetScreenServices().GetDefaultFont();
        for (const DebugWidget &spec : kDebugWidgets) {
            auto text = std::make_unique<CTextStatic>(spec.name);
            text->SetScaledPosition(spec.x, spec.y);
            text->SetScaledSize(spec.width, spec.height);
            text->SetFont(font);
            group->AddObject(std::move(text), true);
        }
        g_InterfaceManager.AddGroup(std::move(group), false);
    }
    void ActivateDebugOverlay(bool active) override {
        if (CObjectGroup *group = g_InterfaceManager.GetGroup(kDebugGroup))
            group->SetActive(active);
    }
    void SetDebugText(const std::string &widget, const std::string &text) override {
        CObjectGroup *group = g_InterfaceManager.GetGroup(kDebugGroup);
        // Text that is already shown is not set again, which makes repeated calls with the same
        // text cheap. A name that leads to no CTextStatic is ignored.
        if (auto *shown = group ? dynamic_cast<CTextStatic *>(group->GetObject(widget)) : nullptr)
            if (shown->GetText() != text)
                shown->SetText(text);
    }
};

// Must stay above the handover below: globals of one file are initialised in order, so the object
// is complete when its address is given away. It is static, so the pointer stays good while the
// library is loaded.
CInterfaceInteractLink g_InterfaceInteractLink;

// Handed over as the library loads.
[[maybe_unused]] const bool g_InteractLinkHandedOver = (SetInteractLink(&g_InterfaceInteractLink), true);

} // namespace
