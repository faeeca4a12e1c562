#include "plugin/media/WaterEffect.h"

WaterEffect g_WaterEffect;

void WaterEffect::Clear() {}
