#pragma once
// Planar mirrors; they need a stencil buffer.

class CMirrorManager {
public:
    void Init();
    bool HasStencilBuffer() const { return m_HasStencilBuffer; }

private:
    bool m_HasStencilBuffer = false;
};

extern CMirrorManager g_MirrorManager;
