#include "plugin/core/PickLink.h"

namespace {

class CNoPickLink final : public CPickLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoPickLink g_NoPickLink;
constinit CPickLink *g_PickLink = &g_NoPickLink;

} // namespace

CPickLink &GetPickLink() {
    return *g_PickLink;
}

void SetPickLink(CPickLink *link) {
    g_PickLink = link ? link : &g_NoPickLink;
}
