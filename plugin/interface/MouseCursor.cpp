/*
 * Keeps the cursor pictures in a list whose positions serve as the cursor numbers. AddCursor fills
 * it; SetHotSpot, SetCursor and Draw all reach a picture through GetCursorSprite and change
 * nothing when the number has none. A picture therefore has to be added before its hot spot is set
 * or it is selected.
 */
#include "plugin/interface/MouseCursor.h"

#include "shared/DebugLog.h"

namespace {

// Frame rate of animated interface pictures.
constexpr int kCursorFrameRate = 15;

// Until the first input frame places it, the cursor waits off screen.
constexpr int kOffScreen = -1000;

} // namespace

CMouse::CMouse(const std::string &name) : CInterfaceObject(name) {
    m_Cursors.reserve(kGameCursorCount);
    m_LinearFiltering = true;
    SetPosition(kOffScreen, kOffScreen);
}

CMouse::~CMouse() {
    m_Cursors.clear();
}

int CMouse::AddCursor(const std::string &name, bool animated, const float *uv) {
    auto cursor = std::make_unique<CCursorSprite>();
    cursor->Load(name, animated, uv);
    cursor->m_FrameRate = kCursorFrameRate;
    cursor->ApplyBitDepth();
    m_Cursors.push_back(std::move(cursor));
    // The new picture is the last one, so the first call answers 0 and the second 1.
    return static_cast<int>(m_Cursors.size()) - 1;
}

CCursorSprite *CMouse::GetCursorSprite(int index) const {
    // Tested while still signed: a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= static_cast<int>(m_Cursors.size()))
        return nullptr;
    return m_Cursors[static_cast<std::size_t>(index)].get();
}

void CMouse::SetHotSpot(int index, int x, int y) {
    CCursorSprite *cursor = GetCursorSprite(index);
    if (!cursor) {
        Assert("CMouse::SetHotSpot : Invalid index number!");
        return;
    }
    cursor->m_HotSpotX = x;
    cursor->m_HotSpotY = y;
}

void CMouse::SetCursor(int index) {
    const CCursorSprite *cursor = GetCursorSprite(index);
    if (!cursor) {
        Assert("CMouse::SetCursor : Invalid cursor number!");
        return;
    }
    m_CurrentCursor = index;
    SetSize(cursor->GetWidth(), cursor->GetHeight());
}

void CMouse::SetMousePosition(const CInterfaceInput *input) {
    if (input)
        SetPosition(input->m_X, input->m_Y);
}

int CMouse::ProcessInput(CInterfaceInput *) {
    return kButtonNormal;
}

void CMouse::Draw() {
    if (!m_Visible)
        return;
    CCursorSprite *cursor = GetCursorSprite(m_CurrentCursor);
    if (!cursor)
        return;
    // Drawn with the hot spot on the pointer; the widget keeps the pointer's position.
    const std::int32_t x = m_X;
    const std::int32_t y = m_Y;
    // Shifted for DrawSprite only, then put back: a pointer at (100, 50) with hot spot (8, 4)
    // gives (92, 46).
    m_X = x - cursor->m_HotSpotX;
    m_Y = y - cursor->m_HotSpotY;
    DrawSprite(cursor);
    m_X = x;
    m_Y = y;
}
