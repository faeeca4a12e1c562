#include "plugin/characters/InteractManager.h"

#include "plugin/framework/core/CursorLink.h"
#include "plugin/framework/core/PlayerControl.h"

CInteractManager g_InteractManager;

namespace {

// The cursor shown while the player cannot act.
constexpr int kCursorMenu = 2;

} // namespace

void CInteractManager::BootInit() {}

void CInteractManager::Process() {
    // TODO(interaction): the debug overlay, the walk-on warps and the action
    // icon come first.
    CCursorLink &cursor = GetCursorLink();
    if (!cursor.IsMouseInView())
        return;
    // Screens hear the pointer only while the cursor shows.
    cursor.ShowMouse(true);
    if (!GetPlayerControl().CanPlayerAct()) {
        cursor.SetCursor(kCursorMenu);
        if (cursor.HidesMouseWhilePlayerCannotAct())
            cursor.ShowMouse(false);
        return;
    }
    // TODO(interaction): keyboard control, picking and the floor click.
}

void CInteractManager::OnCKReset() {}
