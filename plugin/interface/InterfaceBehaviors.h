#pragma once
// The actions that screens attach to their widgets: show or hide a group,
// change the cursor, start a video, play a sound, write an integer into a screen's state, or
// set a text. Groups, widgets, variables and the interface manager are only
// referred to and must outlive the widget that owns the behaviour; the texts
// and sound names are the behaviour's own copies.

#include "plugin/interface/InterfaceBehavior.h"

#include <string>

class CBinkObject;
class CInterfaceManager;
class CInterfaceObject;
class CObjectGroup;
class CSliderObject;
class CTextStatic;

// Shows the group and takes the highlight off the widget; a modal group puts
// keyboard navigation in menu mode.
class CShowGroupBehavior : public CInterfaceBehavior {
public:
    CShowGroupBehavior(int eventId, CObjectGroup *group, CInterfaceObject *widget);
    void Execute() override;

private:
    CObjectGroup *m_Group;
    CInterfaceObject *m_Widget;
};

// Hides the group and takes the highlight off the widget; hiding a modal group
// snaps keyboard navigation back onto the screens below.
class CHideGroupBehavior : public CInterfaceBehavior {
public:
    CHideGroupBehavior(int eventId, CObjectGroup *group, CInterfaceObject *widget);
    void Execute() override;

private:
    CObjectGroup *m_Group;
    CInterfaceObject *m_Widget;
};

class CSetCursorBehavior : public CInterfaceBehavior {
public:
    CSetCursorBehavior(int eventId, CInterfaceManager *manager, int cursor);
    void Execute() override;

private:
    CInterfaceManager *m_Manager;
    int m_Cursor;
};

// The cursor is the variable's value when the behaviour runs.
class CSetCursorFromVariableBehavior : public CInterfaceBehavior {
public:
    CSetCursorFromVariableBehavior(int eventId, CInterfaceManager *manager, const int *cursor);
    void Execute() override;

private:
    CInterfaceManager *m_Manager;
    const int *m_Cursor;
};

// Starts the video widget, making its video when it has none yet.
class CPlayBinkBehavior : public CInterfaceBehavior {
public:
    CPlayBinkBehavior(int eventId, CBinkObject *video);
    void Execute() override;

private:
    CBinkObject *m_Video;
};

// Plays a sound at full gain, its pitch varied at random by up to 3 % when asked.
class CPlaySoundBehavior : public CInterfaceBehavior {
public:
    CPlaySoundBehavior(int eventId, std::string sound, bool randomPitch);
    void Execute() override;

private:
    std::string m_Sound;
    bool m_RandomPitch;
};

class CCopyIntBehavior : public CInterfaceBehavior {
public:
    CCopyIntBehavior(int eventId, int *destination, const int *source);
    void Execute() override;

private:
    int *m_Destination;
    const int *m_Source;
};

class CSetIntBehavior : public CInterfaceBehavior {
public:
    CSetIntBehavior(int eventId, int *variable, int value);
    void Execute() override;

private:
    int *m_Variable;
    int m_Value;
};

// Sets the text, then shows the text widget (tooltips: the interface hides
// the tooltip at the start of every frame).
class CSetTextBehavior : public CInterfaceBehavior {
public:
    CSetTextBehavior(int eventId, CTextStatic *text, std::string value);
    void Execute() override;

private:
    CTextStatic *m_Text;
    std::string m_Value;
};

// Shows the slider's current value as a decimal number.
class CSliderValueTextBehavior : public CInterfaceBehavior {
public:
    CSliderValueTextBehavior(int eventId, CTextStatic *text, CSliderObject *slider);
    void Execute() override;

private:
    CTextStatic *m_Text;
    CSliderObject *m_Slider;
};

// Pitch variance of a click sound with random pitch.
inline constexpr float kRandomPitchVariance = 0.03f;
