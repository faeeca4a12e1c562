// The screens the heroine's gestures show or close: the phone panel, the
// inventory once the phone is back in her coat, and the main menu during
// which she holds still.

#include "plugin/characters/Nirelia.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/InventoryManager.h"
#include "plugin/interface/MainMenuManager.h"

namespace {

class CInterfaceHeroineScreens final : public CHeroineScreens {
public:
    void StartPhonePutAway() override { g_CellphoneManager.StartPutAway(); }
    void SetPhonePanelVisible(bool visible) override { g_CellphoneManager.SetPanelVisible(visible); }
    void ShowPhonePanel() override { g_CellphoneManager.ShowPanel(); }
    void CloseInventory() override { g_InventoryManager.SetState(0); }
    bool IsMainMenuVisible() const override { return g_MainMenuManager.IsVisible(); }
};

CInterfaceHeroineScreens g_InterfaceHeroineScreens;

[[maybe_unused]] const bool g_HeroineScreensHandedOver =
    (SetHeroineScreens(&g_InterfaceHeroineScreens), true);

} // namespace
