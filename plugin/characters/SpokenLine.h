#pragma once
// One line of dialogue: a game string whose identifier also names the sound
// that voices it, spoken by a character with an animation and an expression.
// The line only holds its data and its timing; whoever plays it (a character,
// the phone) sets its duration from the sound and stops it at its end.

#include "plugin/dialogue/DialogVoice.h"

class CPerso;
class CMorvaneSound;
class CSpokenLine;

// Plays a line through the phone under a speaker's name; the phone panel
// hands it over as the library loads. Without one, a line sent to the phone
// is stopped at once.
using PhoneLinePlayer = void (*)(CSpokenLine *line, const char *speaker);
void SetPhoneLinePlayer(PhoneLinePlayer player);
// Lets go of the line when the phone plays it (aborted, at once); handed
// over with the player.
using PhoneLineRelease = void (*)(const CSpokenLine *line);
void SetPhoneLineRelease(PhoneLineRelease release);

class CSpokenLine : public CDialogVoice {
public:
    // Rows of the string, character, spoken-animation and expression tables;
    // extra time (ms) is added to the sound's length; the start frame cuts
    // into the line's animation (0: from the start, blended). The line's
    // animation is made ready on its speaker at once.
    CSpokenLine(int textRow, int characterRow, int animationRow, int expressionRow, int extraTime,
                int startFrame);
    // A line deleted while someone still says it is aborted there first.
    ~CSpokenLine() override;
    CSpokenLine(const CSpokenLine &) = delete;
    CSpokenLine &operator=(const CSpokenLine &) = delete;

    void Reset() override;
    // Chooses a text variant, then hands the line to who says it: the phone
    // for "cellulaire", the heroine for "nirel", an active registered
    // character by its name, else the phone under that name.
    void Play() override;
    // A base text starting with '#' lists identifiers; the next play takes
    // one of them in turn, later ones at random.
    void PickVariant();
    void Stop() override { m_Finished = true; }
    bool IsFinished() const override { return m_Finished; }
    // Elapsed time grows by the engine's frame time.
    void UpdateTime() override;
    // The sound's length plus the extra time; 0 for a line without sound.
    void SetDuration(float soundLength);
    // Starts the line's sound (the sound named by its string, loudness
    // measured, pausable, at the line's gain) into ownerSlot, which the sound
    // clears when it goes, and sets the duration. False, with nothing
    // started, when the sound cannot be found.
    bool StartSound(CMorvaneSound *&ownerSlot);
    float GetDuration() const override { return m_Duration; }
    float GetElapsed() const { return m_Elapsed; }
    // Elapsed over duration, at most 1; 1 while the duration is 0.
    float GetProgress() const override;

    // Game-string identifier of the text (the sound's name); null for none.
    const char *GetStringId() const override;
    // Name of the line's animation; null for none.
    const char *GetAnimationId() const;
    // "Normal", "Fache", "Surpris" or "Triste" as the expression table says.
    const char *GetExpressionId() const;
    // A line without sound whose time is up sends its speaker back to idle.
    void CheckSilentEnd() override;

    CPerso *GetSpeaker() const { return m_Speaker; }
    void SetSpeaker(CPerso *speaker) { m_Speaker = speaker; }
    float GetGain() const { return m_Gain; }
    void SetGain(float gain) { m_Gain = gain; }
    bool IsSoundStarted() const override { return m_Started; }
    void SetSoundStarted() { m_Started = true; }
    int GetTextRow() const { return m_Text; }
    int GetBaseTextRow() const { return m_BaseText; }
    int GetCharacterRow() const { return m_Character; }
    int GetAnimationRow() const { return m_Animation; }
    int GetExpressionRow() const { return m_Expression; }
    int GetStartFrame() const { return m_StartFrame; }

protected:
    CPerso *m_Speaker = nullptr;
    int m_Text = -1;
    int m_BaseText = -1;
    int m_Character = -1;
    int m_Animation = -1;
    int m_Expression = -1;
    bool m_Finished = false;
    float m_Duration = 0.0f;
    float m_Elapsed = 0.0f;
    float m_ExtraTime = 0.0f;
    int m_StartFrame = 0;
    float m_Gain = 1.0f;
    bool m_Started = false;
};
