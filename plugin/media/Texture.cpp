/*
 * Holds a picture as a list of engine texture ids, one for a still and several for an animation,
 * and hands out the one to draw. Load and LoadScreenShot both drop the former list before they
 * fill it, and a failed load leaves it empty, which the getters report as null or -1. Each access
 * goes through GetFrame, which looks the id up afresh. Textures obtained by name are shared
 * through TextureLoader, so letting go of them normally frees video memory only.
 */
#include "plugin/media/Texture.h"

#include "plugin/core/Globals.h"
#include "plugin/media/TextureLoader.h"
#include "plugin/media/TextureRules.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CKContext.h"
#include "engine/CKTexture.h"
#include "engine/CKTimeManager.h"

#include <cstdio>
#include <cstring>

CTexture::CTexture() {
    m_Frames.reserve(2);
}

CTexture::~CTexture() {
    // The textures stay in the level for later users of the same name; only
    // their video memory goes.
    ReleaseFrames();
}

CKTexture *CTexture::GetFrame(int index) const {
    // Callers may pass any index: on an empty list GetFrame(0) gives null, which is what GetWidth
    // and GetHeight rely on for their -1.
    if (!g_NemoContext || index < 0 || index >= static_cast<int>(m_Frames.size())) {
        return nullptr;
    }
    return CKCast<CKTexture>(g_NemoContext->GetObject(m_Frames[static_cast<std::size_t>(index)]),
                             CKCID_TEXTURE);
}

void CTexture::ReleaseFrames() {
    for (int i = 0; i < static_cast<int>(m_Frames.size()); ++i) {
        if (CKTexture *texture = GetFrame(i)) {
            texture->FreeVideoMemory();
        }
    }
}

void CTexture::SetUVRect(const float *uv) {
    static constexpr float kWhole[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Copies four floats, so a non-null uv must point to at least that many.
    std::memcpy(m_UVRect, uv ? uv : kWhole, sizeof m_UVRect);
}

void CTexture::Load(const std::string &name, bool animated, const float *uv) {
    // Must come before the clear, because the textures are reached through the ids in the list.
    ReleaseFrames();
    m_Frames.clear();
    m_Animated = animated;
    m_Name = name;
    if (animated) {
        for (int i = 0;; ++i) {
            // Frames are numbered from 0 and the first failure ends the animation, so frames 0, 1
            // and 3 would load as two. A miss is the normal way out, hence the quiet call.
            CKTexture *frame = TextureLoader(AnimationFrameName(name, i), false);
            if (!frame) {
                break;
            }
            m_Frames.push_back(frame->GetID());
        }
        if (m_Frames.empty()) {
            Assert("Could not load texture anim (%s)", name.c_str());
        }
    } else if (CKTexture *texture = TextureLoader(name, true)) {
        m_Frames.push_back(texture->GetID());
    } else {
        Assert("Could not load texture! (%s)", name.c_str());
    }
    SetUVRect(uv);
}

void CTexture::LoadScreenShot(std::span<const std::byte> pixels, int index, const float *uv) {
    ReleaseFrames();
    m_Frames.clear();
    m_Animated = false;
    m_Name.clear();
    SetUVRect(uv);
    // The size is checked first because the copy below reads kScreenShotBytes whatever the span
    // holds.
    if (!g_NemoContext || pixels.size() < kScreenShotBytes) {
        Assert("Could not create raw texture!");
        return;
    }
    char name[48];
    std::snprintf(name, sizeof name, "LoadScreenShot_Texture%d", index);
    auto *texture = CKCast<CKTexture>(
        g_NemoContext->CreateObject(CKCID_TEXTURE, name, CK_OBJECTCREATION_USECURRENT), CKCID_TEXTURE);
    if (!texture || !texture->Create(kScreenShotSide, kScreenShotSide, 32, 0)) {
        Assert("Could not create raw texture!");
        return;
    }
    // The surface is filled only between lock and release. If the lock fails, the texture is still
    // kept as the frame, without the pixels.
    if (std::uint8_t *surface = texture->LockSurfacePtr()) {
        std::memcpy(surface, pixels.data(), kScreenShotBytes);
        texture->ReleaseSurfacePtr();
    }
    m_Frames.push_back(texture->GetID());
}

CKTexture *CTexture::GetNextFrame() {
    if (!m_Animated) {
        return GetFrame(0);
    }
    if (m_Frames.empty()) {
        // Load has reported the missing animation already.
        return nullptr;
    }
    const CKTimeManager *time = g_NemoContext ? g_NemoContext->GetTimeManager() : nullptr;
    // The clock is stepped on a local copy and written back, so the position survives until the
    // next call. Without a time manager the step is 0 ms.
    FrameClock clock{m_CurrentFrame, m_FrameElapsed};
    const int frame = StepFrameClock(clock, time ? time->GetLastDeltaTime() : 0.0f, m_FrameRate,
                                     static_cast<int>(m_Frames.size()));
    m_CurrentFrame = clock.currentFrame;
    m_FrameElapsed = clock.elapsed;
    CKTexture *texture = GetFrame(frame);
    if (!texture) {
        Assert("CTexture::GetNextFrame : Something went wrong, invalid frame number!");
    }
    return texture;
}

void CTexture::ApplyBitDepth() {
    // Acts on the frames held at this moment, so it has to follow Load; in other colour modes the
    // textures keep the format they have.
    if (!IsSixteenBitMode(g_GameOptions.GetBitDepth())) {
        return;
    }
    for (int i = 0; i < static_cast<int>(m_Frames.size()); ++i) {
        if (CKTexture *texture = GetFrame(i)) {
            texture->SetDesiredVideoFormat(kTextureFormat4444);
        }
    }
}

int CTexture::GetWidth() const {
    const CKTexture *texture = GetFrame(0);
    return texture ? texture->GetWidth() : -1;
}

int CTexture::GetHeight() const {
    const CKTexture *texture = GetFrame(0);
    return texture ? texture->GetHeight() : -1;
}

void CTexture::DestroyFrames() {
    ReleaseFrames();
    if (g_NemoContext) {
        // Unlike ReleaseFrames, this destroys the engine objects themselves, so any other CTexture
        // holding the same ids finds them gone too. The list is then cleared so that no dead id
        // remains.
        for (CK_ID id : m_Frames) {
            g_NemoContext->DestroyObject(id);
        }
    }
    m_Frames.clear();
}
