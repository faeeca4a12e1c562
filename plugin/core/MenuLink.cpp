#include "plugin/core/MenuLink.h"

namespace {

class CNoMenuLink final : public CMenuLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoMenuLink g_NoMenuLink;
constinit CMenuLink *g_MenuLink = &g_NoMenuLink;

} // namespace

CMenuLink &GetMenuLink() {
    return *g_MenuLink;
}

void SetMenuLink(CMenuLink *link) {
    g_MenuLink = link ? link : &g_NoMenuLink;
}
