#pragma once
// An action attached to a widget and bound to one of its events. Raising the
// event only marks the action; it runs when the widget's group executes the
// widget's behaviours, right after the widget's input of the same frame, and
// runs once however often it was marked.

class CInterfaceBehavior {
public:
    explicit CInterfaceBehavior(int eventId) : m_EventId(eventId) {}
    virtual ~CInterfaceBehavior() = default;
    CInterfaceBehavior(const CInterfaceBehavior &) = delete;
    CInterfaceBehavior &operator=(const CInterfaceBehavior &) = delete;

    virtual int GetEventId() { return m_EventId; }
    virtual void Trigger() { m_Triggered = true; }
    // Runs the action when marked, and clears the mark.
    virtual void Execute() = 0;

protected:
    int m_EventId;
    bool m_Triggered = false;
};
