/*
 * Carries out the deferred actions behind widget events. A trigger only sets a flag in the base
 * class; each Execute passes its action to RunOnce, which clears the flag and runs the action
 * once. Values given by pointer are read at that moment, not when the event was raised. Null
 * targets are skipped, so a behaviour may be bound to something that does not exist.
 */
#include "plugin/interface/InterfaceBehaviors.h"

#include "plugin/interface/BinkObject.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/SliderObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSoundManager.h"

#include <string>

namespace {

// Runs the action once for all the triggers since the last execution.
template <typename Action> void RunOnce(bool &triggered, Action action) {
    if (!triggered)
        return;
    // Cleared before the action runs, so a trigger raised by the action itself is kept for the
    // next execution.
    triggered = false;
    action();
}

// Accepts a null widget and one without a button state, since behaviours can be attached to
// widgets that are not buttons.
void ClearHighlight(CInterfaceObject *widget) {
    if (!widget)
        return;
    if (CButtonState *state = widget->GetButtonState())
        state->SetHighlighted(false);
}

} // namespace

CShowGroupBehavior::CShowGroupBehavior(int eventId, CObjectGroup *group, CInterfaceObject *widget)
    : CInterfaceBehavior(eventId), m_Group(group), m_Widget(widget) {}

void CShowGroupBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        // Without a group the whole action is dropped, and the widget keeps its highlight.
        if (!m_Group)
            return;
        m_Group->SetActive(true);
        ClearHighlight(m_Widget);
        if (m_Group->GetLayer() == kModalLayer)
            g_InterfaceManager.SetMenuMode(true);
    });
}

CHideGroupBehavior::CHideGroupBehavior(int eventId, CObjectGroup *group, CInterfaceObject *widget)
    : CInterfaceBehavior(eventId), m_Group(group), m_Widget(widget) {}

void CHideGroupBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        if (!m_Group)
            return;
        m_Group->SetActive(false);
        ClearHighlight(m_Widget);
        // Passes true just as showing does: hiding a modal group sets the navigation anew for the
        // screens below and does not switch menu mode off.
        if (m_Group->GetLayer() == kModalLayer)
            g_InterfaceManager.SetMenuMode(true);
    });
}

CSetCursorBehavior::CSetCursorBehavior(int eventId, CInterfaceManager *manager, int cursor)
    : CInterfaceBehavior(eventId), m_Manager(manager), m_Cursor(cursor) {}

void CSetCursorBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        if (m_Manager)
            m_Manager->SetCursor(m_Cursor);
    });
}

CSetCursorFromVariableBehavior::CSetCursorFromVariableBehavior(int eventId, CInterfaceManager *manager,
                                                               const int *cursor)
    : CInterfaceBehavior(eventId), m_Manager(manager), m_Cursor(cursor) {}

void CSetCursorFromVariableBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        // The variable is read here, so a change made after the trigger still counts.
        if (m_Manager && m_Cursor)
            m_Manager->SetCursor(*m_Cursor);
    });
}

CPlayBinkBehavior::CPlayBinkBehavior(int eventId, CBinkObject *video)
    : CInterfaceBehavior(eventId), m_Video(video) {}

void CPlayBinkBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        if (m_Video)
            m_Video->Play();
    });
}

CPlaySoundBehavior::CPlaySoundBehavior(int eventId, std::string sound, bool randomPitch)
    : CInterfaceBehavior(eventId), m_Sound(std::move(sound)), m_RandomPitch(randomPitch) {}

void CPlaySoundBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        // Without random pitch the variance is 0, so the sound keeps its own pitch.
        g_SoundManager.PlaySound(m_Sound.c_str(), m_RandomPitch ? kRandomPitchVariance : 0.0f, 1.0f);
    });
}

CCopyIntBehavior::CCopyIntBehavior(int eventId, int *destination, const int *source)
    : CInterfaceBehavior(eventId), m_Destination(destination), m_Source(source) {}

void CCopyIntBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        // Copies the source as it is now; after several changes in one frame only the last value
        // arrives.
        if (m_Destination && m_Source)
            *m_Destination = *m_Source;
    });
}

CSetIntBehavior::CSetIntBehavior(int eventId, int *variable, int value)
    : CInterfaceBehavior(eventId), m_Variable(variable), m_Value(value) {}

void CSetIntBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        if (m_Variable)
            *m_Variable = m_Value;
    });
}

CSetTextBehavior::CSetTextBehavior(int eventId, CTextStatic *text, std::string value)
    : CInterfaceBehavior(eventId), m_Text(text), m_Value(std::move(value)) {}

void CSetTextBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        if (!m_Text)
            return;
        // The text is set before the widget is shown, so it never appears with its old content.
        m_Text->SetText(m_Value);
        m_Text->SetVisible(true);
    });
}

CSliderValueTextBehavior::CSliderValueTextBehavior(int eventId, CTextStatic *text, CSliderObject *slider)
    : CInterfaceBehavior(eventId), m_Text(text), m_Slider(slider) {}

void CSliderValueTextBehavior::Execute() {
    RunOnce(m_Triggered, [this] {
        // The value is turned into decimal digits on each run, so 7 gives the text "7".
        if (m_Text && m_Slider)
            m_Text->SetText(std::to_string(m_Slider->GetValue()));
    });
}
