#pragma once
// One side of a dialogue exchange as a conversation drives it. The characters'
// spoken line is the one kind in the game; the dialogue engine sits below the
// characters and sees a line only through this.

#include <cstdint>

class CDialogVoice {
public:
    virtual ~CDialogVoice() = default;

    virtual void Reset() = 0;
    // Hands the line to whoever says it: a character or the phone.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsFinished() const = 0;
    // Elapsed time grows by the engine's frame time.
    virtual void UpdateTime() = 0;
    // A line without sound whose time is up sends its speaker back to idle.
    virtual void CheckSilentEnd() = 0;

    // Game-string identifier of the text (the sound's name); null for none.
    virtual const char *GetStringId() const = 0;
    virtual float GetProgress() const = 0;
    virtual float GetDuration() const = 0;
    virtual bool IsSoundStarted() const = 0;

protected:
    CDialogVoice() = default;
    CDialogVoice(const CDialogVoice &) = default;
    CDialogVoice &operator=(const CDialogVoice &) = default;
};
