#include "engine/CKRenderContext.h"

// The 3D side of the render context: world-space primitives and 3D objects.

bool CKRenderContext::TransformVertices(const VxDrawPrimitiveData &) {
    return false;
}

void CKRenderContext::Draw3DScene() {}
