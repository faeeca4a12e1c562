#include "plugin/core/ScreenServices.h"

namespace {

class CNoScreenServices final : public CScreenServices {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoScreenServices g_NoScreenServices;
constinit CScreenServices *g_ScreenServices = &g_NoScreenServices;

} // namespace

CScreenServices &GetScreenServices() {
    return *g_ScreenServices;
}

void SetScreenServices(CScreenServices *link) {
    g_ScreenServices = link ? link : &g_NoScreenServices;
}
