#include "plugin/core/PlayerControl.h"

namespace {

class CFreshPlayerControl final : public CPlayerControl {};

// Constant-initialised, so that a state handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CFreshPlayerControl g_FreshPlayerControl;
constinit CPlayerControl *g_PlayerControl = &g_FreshPlayerControl;

} // namespace

CPlayerControl &GetPlayerControl() {
    return *g_PlayerControl;
}

void SetPlayerControl(CPlayerControl *control) {
    g_PlayerControl = control ? control : &g_FreshPlayerControl;
}
