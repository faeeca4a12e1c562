#include "plugin/interface/SliderObject.h"

#include "plugin/interface/InterfaceManager.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cstdint>

CSliderObject::CSliderObject(const std::string &name) : CBaseButton(name) {
    RaiseEvent(kEventValueChanged);
    PlaceKnob();
}

CSliderObject::~CSliderObject() {
    if (g_InterfaceManager.GetGrabbedSlider() == this)
        g_InterfaceManager.SetGrabbedSlider(nullptr);
}

void CSliderObject::SetValue(int value) {
    m_Value = value;
    RaiseEvent(kEventValueChanged);
    PlaceKnob();
}

void CSliderObject::SetRange(int minimum, int maximum) {
    m_MinValue = minimum;
    m_MaxValue = maximum;
}

void CSliderObject::SetTrackRange(int first, int last) {
    m_TrackFirst = first;
    m_TrackLast = last;
}

void CSliderObject::PlaceKnob() {
    std::int32_t knob = m_TrackFirst;
    // An empty value range has no place for any value: the knob rests at the
    // start of its track.
    if (m_MaxValue != m_MinValue) {
        // The differences of any two int32 fit 64 bits; a value outside its
        // range (a hand-written table cell, say) puts the knob at the end of
        // the track it lies beyond, as a drag would.
        const float share = static_cast<float>(std::int64_t{m_Value} - m_MinValue) /
                            static_cast<float>(std::int64_t{m_MaxValue} - m_MinValue);
        const float position = share * static_cast<float>(std::int64_t{m_TrackLast} - m_TrackFirst) +
                               static_cast<float>(m_TrackFirst);
        const auto [low, high] = std::minmax(m_TrackFirst, m_TrackLast);
        if (position <= static_cast<float>(low))
            knob = low;
        else if (position >= static_cast<float>(high))
            knob = high;
        else
            knob = static_cast<std::int32_t>(position);
    }
    if (m_Orientation == kSliderHorizontal)
        m_X = knob;
    else
        m_Y = knob;
}

void CSliderObject::Drag(CInterfaceInput &input) {
    const bool horizontal = m_Orientation == kSliderHorizontal;
    const std::int32_t pointer = horizontal ? input.m_X : input.m_Y;
    std::int32_t &press = horizontal ? input.m_PressX : input.m_PressY;
    std::int32_t &knob = horizontal ? m_X : m_Y;
    const std::int32_t grab = horizontal ? m_GrabX : m_GrabY;
    if (pointer == press)
        return;
    knob += pointer - press;
    if (knob >= m_TrackLast)
        knob = m_TrackLast;
    else if (knob <= m_TrackFirst)
        knob = m_TrackFirst;
    // The press follows the pointer only inside the track, so that the knob
    // waits for a pointer that went beyond an end to come back.
    const std::int32_t slack = horizontal ? 1 : 0;
    if (pointer > m_TrackFirst + grab - slack && pointer < m_TrackLast + grab + slack)
        press = pointer;
    if (m_TrackLast == m_TrackFirst) {
        // An empty track has room for the minimum only.
        m_Value = m_MinValue;
    } else {
        const float share =
            static_cast<float>(knob - m_TrackFirst) / static_cast<float>(m_TrackLast - m_TrackFirst);
        float value = share * static_cast<float>(m_MaxValue - m_MinValue) + static_cast<float>(m_MinValue);
        // Horizontal sliders round, vertical ones truncate.
        if (horizontal)
            value = value + 0.5f;
        m_Value = static_cast<std::int32_t>(value);
    }
    RaiseEvent(kEventValueChanged);
}

void CSliderObject::TakePointer(CInterfaceInput &input) {
    const bool down = g_InterfaceManager.IsMouseButtonDown(0);
    if (!down && m_State == kButtonPressed) {
        RaiseEvent(kEventClicked);
        m_Clicked = true;
        m_State = kButtonHighlighted;
        g_InterfaceManager.SetGrabbedSlider(nullptr);
    } else if (down && IsInside(input.m_PressX, input.m_PressY)) {
        m_State = kButtonPressed;
        m_GrabX = input.m_PressX - m_X;
        m_GrabY = input.m_PressY - m_Y;
        g_InterfaceManager.SetGrabbedSlider(this);
    } else if (!down) {
        RaiseEvent(kEventHighlighted);
        m_State = kButtonHighlighted;
        g_InterfaceManager.SetGrabbedSlider(nullptr);
    }
    input.m_Consumed = true;
}

int CSliderObject::ProcessInput(CInterfaceInput *input) {
    if (!input) {
        Assert("CSliderObject::ProcessInput : in_Input is NULL!");
        return m_State;
    }
    if (!m_Visible)
        return kButtonNormal;
    if (m_State == kButtonDisabled) {
        if (IsInside(input->m_X, input->m_Y) && !input->m_Consumed)
            input->m_Consumed = true;
        return m_State;
    }
    if (!input->m_Valid)
        return m_State;
    if (m_State == kButtonPressed && g_InterfaceManager.IsMouseButtonDown(0)) {
        // A drag follows the pointer wherever it goes and takes nothing from
        // the widgets below.
        Drag(*input);
    } else if (IsInside(input->m_X, input->m_Y) && !input->m_Consumed) {
        TakePointer(*input);
    } else {
        m_State = kButtonNormal;
    }
    if (m_State != kButtonPressed) {
        RaiseEvent(kEventValueChanged);
        PlaceKnob();
    }
    return m_State;
}

void CSliderObject::GetCenter(float &x, float &y) {
    x = static_cast<float>(m_X + m_HitHeight / 2);
    y = static_cast<float>(m_Y + m_HitHeight / 2);
}
