#pragma once
// The game's own mouse cursor: a widget holding the cursor pictures, each with
// the pixel that sits on the pointer (its hot spot), and showing one of them at
// the pointer position. It lives alone in the cursor group, drawn over every
// other group, and never takes the pointer from the widgets under it.

#include "plugin/interface/InterfaceObject.h"
#include "plugin/media/Texture.h"

#include <memory>
#include <string>
#include <vector>

// One cursor picture and its hot spot.
class CCursorSprite : public CTexture {
public:
    std::int32_t m_HotSpotX = 0;
    std::int32_t m_HotSpotY = 0;
};

// The game installs sixteen cursors; their index is the number every cursor
// change uses.
inline constexpr int kGameCursorCount = 16;

class CMouse : public CInterfaceObject {
public:
    explicit CMouse(const std::string &name);
    ~CMouse() override;

    // Loads a cursor picture (15 frames per second when animated, kept in the
    // 16-bit format with alpha when the game renders in 16 bits) and answers
    // its index.
    int AddCursor(const std::string &name, bool animated, const float *uv = nullptr);
    void SetHotSpot(int index, int x, int y);
    // Shows that cursor; the widget takes the picture's size.
    void SetCursor(int index);
    void SetMousePosition(const CInterfaceInput *input);

    // Never takes the pointer.
    int ProcessInput(CInterfaceInput *input) override;
    // The current cursor with its hot spot on the widget's position.
    void Draw() override;

    int GetCurrentCursor() const { return m_CurrentCursor; }
    int GetCursorCount() const { return static_cast<int>(m_Cursors.size()); }
    // Null out of range.
    CCursorSprite *GetCursorSprite(int index) const;

private:
    std::int32_t m_CurrentCursor = 0;
    std::vector<std::unique_ptr<CCursorSprite>> m_Cursors;
};
