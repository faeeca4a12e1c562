#pragma once
// The base of every 2D widget: a named rectangle on the 800 x 600 screen with
// its own hit rectangle, a colour whose top byte is the opacity drawn, an order
// inside its group, and the behaviours that its events fire. Groups own the
// widgets; each frame a group hands the pointer record to ProcessInput, runs
// ExecuteBehaviors, and later calls PreDraw and Draw.

#include "plugin/interface/InterfaceBehavior.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTexture;

// Widget events.
inline constexpr int kEventHighlighted = 0; // the pointer is over the widget this frame
inline constexpr int kEventClicked = 1;     // released over the widget after a press on it, or a wheel step
inline constexpr int kEventValueChanged = 2;

// Button states, as ProcessInput returns them.
inline constexpr int kButtonNormal = 0;
inline constexpr int kButtonHighlighted = 1;
inline constexpr int kButtonPressed = 2;
inline constexpr int kButtonDisabled = 3;

// Orders inside a group run from -10000 to 10000.
inline constexpr int kZOrderMin = -10000;
inline constexpr int kZOrderMax = 10000;

// The frame's pointer, filled once per frame by the interface manager and
// read by every group and widget.
struct CInterfaceInput {
    std::int32_t m_X = 0;
    std::int32_t m_Y = 0;
    std::int32_t m_Wheel = 0;   // wheel delta of the frame; one notch is 120
    std::int32_t m_PressX = -1; // pointer position when the left button (or its key) last went down
    std::int32_t m_PressY = -1;
    bool m_Valid = false;    // pointer data present this frame
    bool m_Consumed = false; // a widget has taken the pointer this frame
};

// The state part of button-like widgets.
class CButtonState {
public:
    virtual ~CButtonState() = default;
    // States 1 and 2.
    virtual bool IsHighlighted();
    // State 1 or 0; a disabled button stays disabled.
    virtual void SetHighlighted(bool highlighted);
    virtual int GetState();
    virtual const std::string &GetName();
    virtual void SetName(const std::string &name);
    // A disabled button becomes normal; other states stay.
    virtual void Enable();
    virtual void Disable();

protected:
    std::string m_StateName;
    std::int32_t m_State = kButtonNormal;
};

// The click latch of clickable widgets, set when a click raises event 1.
class CClickable {
public:
    virtual ~CClickable() = default;
    // The latch, cleared by reading it.
    virtual bool WasClicked();

protected:
    bool m_Clicked = false;
};

struct CInterfacePosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class CInterfaceObject {
public:
    explicit CInterfaceObject(const std::string &name);
    CInterfaceObject(const CInterfaceObject &) = delete;
    CInterfaceObject &operator=(const CInterfaceObject &) = delete;

    // Point test against the hit rectangle, edges included.
    virtual bool IsInside(int x, int y);
    // Destroys the behaviours, then the name.
    virtual ~CInterfaceObject();
    virtual const std::string &GetName();
    virtual void SetName(const std::string &name);
    virtual void SetVisible(bool visible);
    virtual bool IsVisible();
    // The button state 0..3 after this frame's pointer.
    virtual int ProcessInput(CInterfaceInput *input) = 0;
    virtual void Draw() = 0;
    virtual void SetPosition(int x, int y);
    // Position in virtual-screen units.
    virtual void SetScaledPosition(int x, int y);
    virtual CInterfacePosition GetPosition();
    // Also sets the hit rectangle's size (its offset stays).
    virtual void SetSize(int width, int height);
    virtual void SetScaledSize(int width, int height);
    // The hit rectangle, offset from the widget's position.
    virtual void SetHitArea(int dx, int dy, int width, int height);
    virtual void SetScaledHitArea(int dx, int dy, int width, int height);
    // The hit rectangle on the screen.
    virtual void GetHitArea(int &x, int &y, int &width, int &height);
    virtual void GetCenter(float &x, float &y);
    virtual int GetWidth();
    virtual int GetHeight();
    virtual float GetAlpha();
    // The opacity, also written into the alpha byte of the colour.
    virtual void SetAlpha(float alpha);
    virtual std::uint32_t GetColor();
    // Red, green and blue; the alpha byte stays.
    virtual void SetColor(std::uint32_t color);
    virtual void SetFillRect(bool fill);
    virtual void SetLinearFiltering(bool linear);
    virtual int GetZOrder();
    // Takes effect at the next insertion into a group.
    virtual void SetZOrder(int z);
    virtual CButtonState *GetButtonState();
    virtual CClickable *GetClickable();
    // The widget owns the behaviour from then on.
    virtual void AddBehavior(std::unique_ptr<CInterfaceBehavior> behavior);
    // Destroys the behaviour; nothing when the widget does not hold it.
    virtual void RemoveBehavior(CInterfaceBehavior *behavior);
    // Runs every behaviour, in the order they were added.
    virtual void ExecuteBehaviors();
    virtual void PreDraw();
    virtual void SetWheelUpTrigger();
    virtual void SetWheelDownTrigger();

    // Marks the behaviours bound to the event; they run at ExecuteBehaviors.
    void RaiseEvent(int id);
    // The common drawing of picture widgets: the fill rectangle when asked
    // for, then the picture's current frame over the widget's rectangle.
    void DrawSprite(CTexture *picture);
    // Pictures loaded for this widget are kept in the 16-bit format with alpha
    // when the game renders in 16 bits.
    void SetApplyBitDepth(bool apply);

protected:
    std::string m_Name;
    bool m_Visible = true;
    bool m_FillRect = false;
    bool m_LinearFiltering = false;
    bool m_ApplyBitDepth = false;
    std::int32_t m_X = 0;
    std::int32_t m_Y = 0;
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_HitWidth = 0;
    std::int32_t m_HitHeight = 0;
    std::int32_t m_HitDx = 0;
    std::int32_t m_HitDy = 0;
    float m_Alpha = 1.0f;
    std::uint32_t m_Color = 0xFFFFFFFFu;
    std::int32_t m_ZOrder = 0;
    bool m_WheelUpTrigger = false;
    bool m_WheelDownTrigger = false;
    std::vector<std::unique_ptr<CInterfaceBehavior>> m_Behaviors;
};

// Virtual-screen units to pixels, along x and along y.
int ScaleVirtualX(int value);
int ScaleVirtualY(int value);
// The alpha byte of an opacity 0..1 (values outside are held at the ends).
std::uint32_t AlphaByte(float alpha);
