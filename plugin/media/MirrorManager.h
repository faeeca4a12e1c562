#pragma once
// Planar mirrors: each mirror drawn marks its pixels with one stencil bit and
// the reflected objects are drawn only there (Planar Reflection V2). The
// manager knows the stencil depth of the player's render context and keeps
// the reflection blocks that are switched on.

#include "engine/CKTypes.h"

#include <vector>

class CKBehavior;

class CMirrorManager {
public:
    // Boot step: room for 10 mirrors, then the capability test.
    void Init();
    // Stencil depth and render-to-texture support of the player's render
    // context, written to the debug log.
    void CheckCapabilities();
    int GetStencilBits() const { return m_StencilBits; }
    bool HasStencilBuffer() const { return m_HasStencilBuffer; }
    // Each behaviour is listed once; removing one not listed does nothing.
    void AddMirror(CKBehavior *mirror);
    void RemoveMirror(CKBehavior *mirror);
    bool HasMirrors() const { return !m_Mirrors.empty(); }
    int GetMirrorCount() const { return static_cast<int>(m_Mirrors.size()); }

private:
    // By id: the engine may destroy a behaviour between frames.
    std::vector<CK_ID> m_Mirrors;
    int m_StencilBits = 0;
    bool m_HasStencilBuffer = false;
};

extern CMirrorManager g_MirrorManager;

// The stencil bit the next mirror drawn takes, shared by all mirrors and kept
// from frame to frame: 1 up to the last bit, then the stencil is cleared and
// it starts again from bit 0. Reset with the media's globals.
int TakeMirrorStencilBit(int stencilBits, bool &clearStencil);
void ResetMirrorStencilCounter();

#include "engine/VxMath.h"
// The reflection about the plane through origin with the given normal (world
// space, row vectors).
VxMatrix MirrorReflectionMatrix(const VxVector &normal, const VxVector &origin);
