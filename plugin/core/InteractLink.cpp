#include "plugin/core/InteractLink.h"

namespace {

class CNoInteractLink final : public CInteractLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoInteractLink g_NoInteractLink;
constinit CInteractLink *g_InteractLink = &g_NoInteractLink;

} // namespace

CInteractLink &GetInteractLink() {
    return *g_InteractLink;
}

void SetInteractLink(CInteractLink *link) {
    g_InteractLink = link ? link : &g_NoInteractLink;
}
