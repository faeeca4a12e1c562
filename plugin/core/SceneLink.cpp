#include "plugin/core/SceneLink.h"

namespace {

class CNoSceneLink final : public CSceneLink {};

// Constant-initialised, so that a link handed over by another unit's
// initialiser is never overwritten by this one's.
constinit CNoSceneLink g_NoSceneLink;
constinit CSceneLink *g_SceneLink = &g_NoSceneLink;

} // namespace

CSceneLink &GetSceneLink() {
    return *g_SceneLink;
}

void SetSceneLink(CSceneLink *link) {
    g_SceneLink = link ? link : &g_NoSceneLink;
}
