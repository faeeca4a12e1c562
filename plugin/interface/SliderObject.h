#pragma once
// The knob of a value slider: a picture button dragged along a track between
// two pixel positions, which map linearly onto an integer value range. Event 2
// (value changed) is raised while it is dragged and in every other processed
// frame, so a value text on it always shows the current value.

#include "plugin/interface/BaseButton.h"

#include <cstdint>

inline constexpr int kSliderHorizontal = 0;
inline constexpr int kSliderVertical = 1;

class CSliderObject : public CBaseButton {
public:
    explicit CSliderObject(const std::string &name);
    // A slider destroyed mid-drag is no longer the interface's grabbed one.
    ~CSliderObject() override;

    // Stores the value, raises event 2 and places the knob.
    void SetValue(int value);
    void SetRange(int minimum, int maximum);
    // Knob coordinates (x, or y for a vertical slider) of the minimum and
    // maximum values.
    void SetTrackRange(int first, int last);
    void SetOrientation(int orientation) { m_Orientation = orientation; }
    int *GetValuePtr() { return &m_Value; }
    int GetValue() const { return m_Value; }
    int GetTrackFirst() const { return m_TrackFirst; }
    int GetTrackLast() const { return m_TrackLast; }

    int ProcessInput(CInterfaceInput *input) override;
    // The knob is square: its hit height serves for both axes.
    void GetCenter(float &x, float &y) override;

private:
    void PlaceKnob();
    void Drag(CInterfaceInput &input);
    void TakePointer(CInterfaceInput &input);

    std::int32_t m_GrabX = 0;
    std::int32_t m_GrabY = 0;
    std::int32_t m_MinValue = 0;
    std::int32_t m_MaxValue = 100;
    std::int32_t m_Value = 0;
    std::int32_t m_TrackFirst = -1;
    std::int32_t m_TrackLast = -1;
    std::int32_t m_Orientation = kSliderHorizontal;
};
