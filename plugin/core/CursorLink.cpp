#include "plugin/core/CursorLink.h"

namespace {

class CNoCursorLink final : public CCursorLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoCursorLink g_NoCursorLink;
constinit CCursorLink *g_CursorLink = &g_NoCursorLink;

} // namespace

CCursorLink &GetCursorLink() {
    return *g_CursorLink;
}

void SetCursorLink(CCursorLink *link) {
    g_CursorLink = link ? link : &g_NoCursorLink;
}
