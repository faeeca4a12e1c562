#include "plugin/media/BackgroundSource.h"

namespace {

class CNoBackgrounds final : public CBackgroundSource {};

// Constant-initialised, so that a source handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoBackgrounds g_NoBackgrounds;
constinit CBackgroundSource *g_BackgroundSource = &g_NoBackgrounds;

} // namespace

CBackgroundSource &GetBackgroundSource() {
    return *g_BackgroundSource;
}

void SetBackgroundSource(CBackgroundSource *source) {
    g_BackgroundSource = source ? source : &g_NoBackgrounds;
}
