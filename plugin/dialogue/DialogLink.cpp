#include "plugin/dialogue/DialogLink.h"

namespace {

class CNoDialogLink final : public CDialogLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoDialogLink g_NoDialogLink;
constinit CDialogLink *g_DialogLink = &g_NoDialogLink;

} // namespace

CDialogLink &GetDialogLink() {
    return *g_DialogLink;
}

void SetDialogLink(CDialogLink *link) {
    g_DialogLink = link ? link : &g_NoDialogLink;
}
