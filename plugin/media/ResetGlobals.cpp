#include "plugin/media/ResetGlobals.h"

#include "plugin/media/BinkManager.h"
#include "plugin/media/FogExclusion.h"
#include "plugin/media/MirrorManager.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/media/MultiPanEffectManager.h"
#include "plugin/media/PanManager.h"
#include "plugin/media/PlanarMapping.h"
#include "plugin/media/ShadowProjection.h"
#include "plugin/media/SoundBackend.h"
#include "plugin/media/SphereSlide.h"
#include "plugin/media/WaterEffect.h"
#include "shared/ResetGlobals.h"

void ResetMediaGlobals() {
    // The back end may be a test's, already gone: the sounds deleted below
    // must not reach it.
    SetSoundBackend(nullptr);
    // The manager holds its sounds by plain pointer; its reset deletes them.
    g_SoundManager.OnCKReset();
    RestoreStartValue(g_SoundManager);
    ResetSoundManagerFileGlobals();
    g_SoundDebug = false;

    // Its reset also forgets the overlay sprites given the scroll.
    g_MultiPanEffectManager.OnCKReset();
    RestoreStartValue(g_MultiPanEffectManager);
    RestoreStartValue(g_PanManager);
    RestoreStartValue(g_WaterEffect);
    WaterEffect::SetWaveClock(0, 0);
    RestoreStartValue(g_MirrorManager);
    ResetMirrorStencilCounter();
    RestoreStartValue(g_BinkManager);
    ResetFogExclusion();
    ResetSphereSlide();
    ResetPlanarShadowTextures();
    ResetShadowOutcodes();
}
