#pragma once
// A named picture drawn by the interface widgets: one engine texture, or an
// animation of numbered textures with a frame rate, and the UV rectangle to
// draw. Save-game thumbnails are built from raw pixels.

#include "engine/CKTypes.h"

#include <span>
#include <string>
#include <vector>

class CKTexture;

class CTexture {
public:
    CTexture();
    virtual ~CTexture();
    CTexture(const CTexture &) = delete;
    CTexture &operator=(const CTexture &) = delete;

    // uv: {u-left, u-right, v-top, v-bottom}; null for the whole picture.
    void Load(const std::string &name, bool animated, const float *uv = nullptr);
    // pixels: 128 x 128 pixels of 32 bits (65536 bytes).
    void LoadScreenShot(std::span<const std::byte> pixels, int index, const float *uv = nullptr);
    // The frame to draw now; null when there is none.
    CKTexture *GetNextFrame();
    void ApplyBitDepth();
    int GetWidth() const;
    int GetHeight() const;
    void DestroyFrames();

    const std::string &GetName() const { return m_Name; }
    int GetFrameCount() const { return static_cast<int>(m_Frames.size()); }
    CKTexture *GetFrame(int index) const;
    bool IsAnimated() const { return m_Animated; }
    const float *GetUVRect() const { return m_UVRect; }

    int m_FrameRate = 0; // frames per second, set by the owner after Load
    int m_CurrentFrame = 0;
    float m_FrameElapsed = 0.0f;

private:
    void ReleaseFrames();
    void SetUVRect(const float *uv);

    std::string m_Name;
    // Kept by id: the engine may destroy the textures itself (at a reset), and
    // a destroyed one must read as gone rather than dangle.
    std::vector<CK_ID> m_Frames;
    bool m_Animated = false;
    float m_UVRect[4] = {0.0f, 1.0f, 0.0f, 1.0f};
};

// Size of a save-game thumbnail's pixels.
inline constexpr int kScreenShotSide = 128;
inline constexpr std::size_t kScreenShotBytes = kScreenShotSide * kScreenShotSide * 4;
