#pragma once
// The render manager: the render drivers this machine offers (configurable,
// so tests can describe a weaker card), the render contexts and the render
// options by name.

#include "engine/CKBaseManager.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CKRenderContext;

// Capability flags of a render driver.
inline constexpr CKDWORD CK_DRIVER_CAPS_HARDWARE = 0x20;    // rasterises in hardware
inline constexpr CKDWORD CK_DRIVER_CAPS_HARDWARE_TL = 0x40; // transforms and lights in hardware too

struct VxDisplayMode {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int refreshRate = 0;
};

struct VxDriverDesc {
    std::string name = "Software frame buffer";
    // The frame buffer stands in for an accelerated card, so the game takes it.
    CKDWORD capsFlags = CK_DRIVER_CAPS_HARDWARE;
    std::vector<VxDisplayMode> displayModes{{640, 480, 16, 60}, {640, 480, 32, 60},  {800, 600, 16, 60},
                                            {800, 600, 32, 60}, {1024, 768, 16, 60}, {1024, 768, 32, 60}};
    std::vector<int> textureFormats{1, 4, 6, 7}; // video formats the driver takes
    int maxTextureWidth = 2048;
    int maxTextureHeight = 2048;
    int stencilBits = 8;
    bool canRenderToTexture = true;
};

class CKRenderManager : public CKBaseManager {
public:
    explicit CKRenderManager(CKContext *context);
    ~CKRenderManager() override;

    int GetRenderDriverCount() const { return static_cast<int>(m_Drivers.size()); }
    // Null out of range.
    const VxDriverDesc *GetRenderDriverDescription(int driver) const;
    // Replaces a driver's description (tests, or a host that knows better).
    bool SetRenderDriverDescription(int driver, const VxDriverDesc &desc);
    // The driver new render contexts use.
    int GetCurrentDriver() const { return m_CurrentDriver; }
    bool SetCurrentDriver(int driver);

    // A new render context of the size (the first one becomes the player's).
    CKRenderContext *CreateRenderContext(int width = 800, int height = 600);
    // CKERR_INVALIDPARAMETER, and nothing done, for a render context that is
    // not (or no longer) one of this manager's.
    CKERROR DestroyRenderContext(CKRenderContext *renderContext);
    int GetRenderContextCount() const;
    CKRenderContext *GetRenderContext(int index) const;
    CKRenderContext *GetPlayerRenderContext() const;
    void SetPlayerRenderContext(CKRenderContext *renderContext);

    // Named options ("Antialias", ...): stored values, 0 when never set.
    void SetRenderOptions(std::string_view name, CKDWORD value);
    CKDWORD GetRenderOptions(std::string_view name) const;

    // Full-screen mode of the player's window, as asked for.
    bool IsFullScreen() const { return m_FullScreen; }
    bool GoFullScreen(int width, int height, int bitsPerPixel, int driver = 0, int refreshRate = 0);
    bool StopFullScreen();
    int GetBitsPerPixel() const { return m_Bpp; }

    void OnObjectDestroyed(CKObject *object) override;

private:
    std::vector<VxDriverDesc> m_Drivers{VxDriverDesc{}};
    int m_CurrentDriver = 0;
    std::vector<CK_ID> m_Contexts;
    CK_ID m_Player = 0;
    std::map<std::string, CKDWORD, std::less<>> m_Options;
    bool m_FullScreen = false;
    int m_Bpp = 32;
};
