/*
 * Keeps the state that widgets share and turns it into pixels: callers set position, size, hit
 * rectangle, opacity and colour, and DrawSprite draws from these values. The hit rectangle is
 * stored as an offset from the position, so moving a widget carries it along. Events take two
 * steps: RaiseEvent triggers the behaviours bound to an id, and ExecuteBehaviors runs the list
 * later. The button and click parts are separate classes, which a derived widget exposes through
 * GetButtonState and GetClickable.
 */
#include "plugin/interface/InterfaceObject.h"

#include "plugin/interface/ScreenQuad.h"
#include "plugin/media/Texture.h"
#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

// The screen's size in virtual units and in pixels.
constexpr std::int64_t kVirtualWidth = kScreenWidth;
constexpr std::int64_t kVirtualHeight = kScreenHeight;

// Rounds to the nearest pixel, as integers: non-negative values stay, negative
// ones move one step toward zero. Widened, so that no value overflows.
int Scale(int value, std::int64_t extent) {
    // The extent cancels out except for the rounding: with 800, 5 gives (4000 + 400) / 800 = 5,
    // while -5 gives (-4000 + 400) / 800 = -4, because integer division truncates toward zero.
    return static_cast<int>((static_cast<std::int64_t>(value) * extent + extent / 2) / extent);
}

} // namespace

int ScaleVirtualX(int value) {
    return Scale(value, kVirtualWidth);
}

int ScaleVirtualY(int value) {
    return Scale(value, kVirtualHeight);
}

// NaN is tested first because std::clamp would pass it through, and converting it to an integer is
// undefined. An opacity of 0.5 gives 2139095040, which is 0x7F800000, so the byte is 127.
std::uint32_t AlphaByte(float alpha) {
    // The top byte of alpha x 0xFF000000, which is floor(alpha x 255); outside
    // 0..1 the product would not fit 32 bits.
    const double clamped = std::isnan(alpha) ? 0.0 : std::clamp(static_cast<double>(alpha), 0.0, 1.0);
    return static_cast<std::uint32_t>(clamped * 4278190080.0) >> 24;
}

// ---- CButtonState ---------------------------------------------------------------

bool CButtonState::IsHighlighted() {
    // A pressed button counts as highlighted too, so a test for the pointer being over it need not
    // check both states.
    return m_State == kButtonHighlighted || m_State == kButtonPressed;
}

// A pressed button also leaves its pressed state here, for 1 or 0.
void CButtonState::SetHighlighted(bool highlighted) {
    if (m_State != kButtonDisabled)
        m_State = highlighted ? kButtonHighlighted : kButtonNormal;
}

int CButtonState::GetState() {
    return m_State;
}

const std::string &CButtonState::GetName() {
    return m_StateName;
}

void CButtonState::SetName(const std::string &name) {
    m_StateName = name;
}

// Only the disabled state is replaced, so enabling a button that is highlighted or pressed does
// not interrupt it.
void CButtonState::Enable() {
    if (m_State == kButtonDisabled)
        m_State = kButtonNormal;
}

void CButtonState::Disable() {
    m_State = kButtonDisabled;
}

// One click is reported to one reader: a second call before the next click returns false.
bool CClickable::WasClicked() {
    const bool clicked = m_Clicked;
    m_Clicked = false;
    return clicked;
}

// ---- CInterfaceObject -----------------------------------------------------------

CInterfaceObject::CInterfaceObject(const std::string &name) : m_Name(name) {
    // Room for eight behaviours up front, so the usual additions need no reallocation.
    m_Behaviors.reserve(8);
}

// The derived part of the widget is already gone here, so a behaviour's destructor must not reach
// into it.
CInterfaceObject::~CInterfaceObject() {
    m_Behaviors.clear();
}

bool CInterfaceObject::IsInside(int x, int y) {
    // Unsigned comparisons: a hit rectangle that starts left of or above the
    // screen contains no point at all.
    const std::uint32_t left = static_cast<std::uint32_t>(m_X) + static_cast<std::uint32_t>(m_HitDx);
    const std::uint32_t top = static_cast<std::uint32_t>(m_Y) + static_cast<std::uint32_t>(m_HitDy);
    const std::uint32_t right = left + static_cast<std::uint32_t>(m_HitWidth);
    const std::uint32_t bottom = top + static_cast<std::uint32_t>(m_HitHeight);
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    // Both edges count: a rectangle at x = 760 with width 32 accepts 760 to 792, which is 33
    // columns. Two widgets that share an edge therefore both contain the points on it.
    return left <= ux && ux <= right && top <= uy && uy <= bottom;
}

const std::string &CInterfaceObject::GetName() {
    return m_Name;
}

void CInterfaceObject::SetName(const std::string &name) {
    m_Name = name;
}

void CInterfaceObject::SetVisible(bool visible) {
    m_Visible = visible;
}

bool CInterfaceObject::IsVisible() {
    return m_Visible;
}

void CInterfaceObject::SetPosition(int x, int y) {
    m_X = x;
    m_Y = y;
}

// Goes through the virtual SetPosition, so an override of that method sees scaled positions as
// well.
void CInterfaceObject::SetScaledPosition(int x, int y) {
    SetPosition(ScaleVirtualX(x), ScaleVirtualY(y));
}

CInterfacePosition CInterfaceObject::GetPosition() {
    return {m_X, m_Y};
}

// A hit size that differs from the drawn size has to be set after this call, which overwrites it.
void CInterfaceObject::SetSize(int width, int height) {
    m_Width = width;
    m_Height = height;
    m_HitWidth = width;
    m_HitHeight = height;
}

void CInterfaceObject::SetScaledSize(int width, int height) {
    SetSize(ScaleVirtualX(width), ScaleVirtualY(height));
}

void CInterfaceObject::SetHitArea(int dx, int dy, int width, int height) {
    m_HitDx = dx;
    m_HitDy = dy;
    m_HitWidth = width;
    m_HitHeight = height;
}

void CInterfaceObject::SetScaledHitArea(int dx, int dy, int width, int height) {
    SetHitArea(ScaleVirtualX(dx), ScaleVirtualY(dy), ScaleVirtualX(width), ScaleVirtualY(height));
}

void CInterfaceObject::GetHitArea(int &x, int &y, int &width, int &height) {
    x = m_X + m_HitDx;
    y = m_Y + m_HitDy;
    width = m_HitWidth;
    height = m_HitHeight;
}

// The centre of the hit rectangle, not of the drawn one. The halves are integer divisions, so a
// width of 33 adds 16.
void CInterfaceObject::GetCenter(float &x, float &y) {
    int left, top, width, height;
    GetHitArea(left, top, width, height);
    x = static_cast<float>(left + width / 2);
    y = static_cast<float>(top + height / 2);
}

int CInterfaceObject::GetWidth() {
    return m_Width;
}

int CInterfaceObject::GetHeight() {
    return m_Height;
}

float CInterfaceObject::GetAlpha() {
    return m_Alpha;
}

// The stored opacity is kept as given, while the colour's byte is clamped: after SetAlpha(2.0f),
// GetAlpha returns 2 and the byte is 255.
void CInterfaceObject::SetAlpha(float alpha) {
    m_Alpha = alpha;
    m_Color = (m_Color & 0x00FFFFFFu) | (AlphaByte(alpha) << 24);
}

std::uint32_t CInterfaceObject::GetColor() {
    return m_Color;
}

// The top byte of the argument is ignored: 0x7FFFFFFF set to 0xFF102030 becomes 0x7F102030, so a
// recoloured widget keeps its fade.
void CInterfaceObject::SetColor(std::uint32_t color) {
    m_Color = (m_Color & 0xFF000000u) | (color & 0x00FFFFFFu);
}

void CInterfaceObject::SetFillRect(bool fill) {
    m_FillRect = fill;
}

void CInterfaceObject::SetLinearFiltering(bool linear) {
    m_LinearFiltering = linear;
}

int CInterfaceObject::GetZOrder() {
    return m_ZOrder;
}

void CInterfaceObject::SetZOrder(int z) {
    if (z < kZOrderMin || z > kZOrderMax)
        Assert("CInterfaceObject::SetZOrder : Z-Value must be between -10000 and 10000");
    m_ZOrder = z;
}

// Null tells callers that the widget has no button state; a button-like widget overrides this, and
// callers test the result.
CButtonState *CInterfaceObject::GetButtonState() {
    return nullptr;
}

CClickable *CInterfaceObject::GetClickable() {
    return nullptr;
}

void CInterfaceObject::AddBehavior(std::unique_ptr<CInterfaceBehavior> behavior) {
    // Null must stay out of the list, since ExecuteBehaviors and RaiseEvent dereference the
    // entries without a test.
    if (!behavior) {
        Assert("CInterfaceObject::AddBehavior : in_Behavior is NULL!");
        return;
    }
    m_Behaviors.push_back(std::move(behavior));
}

// Searches by address, so the pointer is compared and not dereferenced. The remaining behaviours
// keep their order.
void CInterfaceObject::RemoveBehavior(CInterfaceBehavior *behavior) {
    const auto found = std::find_if(m_Behaviors.begin(), m_Behaviors.end(),
                                    [behavior](const auto &held) { return held.get() == behavior; });
    if (found != m_Behaviors.end())
        m_Behaviors.erase(found);
}

void CInterfaceObject::ExecuteBehaviors() {
    // By index: an action may add behaviours to this widget.
    for (std::size_t i = 0; i < m_Behaviors.size(); ++i)
        m_Behaviors[i]->Execute();
}

void CInterfaceObject::PreDraw() {}

void CInterfaceObject::SetWheelUpTrigger() {
    m_WheelUpTrigger = true;
}

void CInterfaceObject::SetWheelDownTrigger() {
    m_WheelDownTrigger = true;
}

// Several behaviours may be bound to one id, and all of them are triggered. The loop holds
// iterators, so Trigger must not add or remove behaviours of this widget.
void CInterfaceObject::RaiseEvent(int id) {
    for (const auto &behavior : m_Behaviors)
        if (behavior->GetEventId() == id)
            behavior->Trigger();
}

// The fill goes first so that the picture covers it. Without a picture, the fill alone is drawn.
void CInterfaceObject::DrawSprite(CTexture *picture) {
    if (m_FillRect)
        DrawScreenRect(static_cast<float>(m_X), static_cast<float>(m_Y), static_cast<float>(m_Width),
                       static_cast<float>(m_Height), m_Color);
    if (!picture)
        return;
    const float *uv = picture->GetUVRect();
    DrawScreenPoly(m_X, m_Y, m_X + m_Width, m_Y + m_Height, uv[0], uv[1], uv[2], uv[3], m_Color,
                   picture->GetNextFrame(), m_LinearFiltering);
}

void CInterfaceObject::SetApplyBitDepth(bool apply) {
    m_ApplyBitDepth = apply;
}
