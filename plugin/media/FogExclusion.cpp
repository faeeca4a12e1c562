#include "plugin/media/FogExclusion.h"

void ExcludeFromFog2AttributeCallback(int, bool, CKBeObject *, void *) {}
