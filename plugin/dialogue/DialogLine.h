#pragma once
// One exchange of a dialogue: the heroine's side and the character's side, as
// the dialogue file's line record gives them, with the text row resolved, and
// the spoken line of each side, which the exchange starts (after a scene
// change when it asks for one) and follows until both are finished.

#include <cstddef>
#include <cstdint>
#include <memory>

class CByteReader;
class CDialogVoice;

// Size of one line record in a dialogue file.
inline constexpr std::size_t kDialogLineRecordSize = 63;

enum EDialogLineSpeaker : std::int32_t {
    kLineHeroineSpeaks = 300,
    kLineCharacterSpeaks = 301,
    kLineHeroineSilent = 302, // the heroine's side, without text or sound
};

// What one side of the exchange plays: the text (a TextArray row, -1 for none),
// who says it (a PersoArray row), its dialogue animation (an AnimDialogArray
// row, -1 for none) and expression, the time kept after the sound and the
// animation's start frame.
struct SDialogLineSide {
    std::int32_t textRow = -1;
    std::int32_t characterRow = -1;
    std::int32_t animRow = -1;
    std::int32_t expressionRow = -1;
    std::int32_t extraTime = 0;
    std::int32_t startFrame = 0;
};

class CDialogLine {
public:
    // characterRow: the dialogue's character (PersoArray row).
    explicit CDialogLine(std::int32_t characterRow);
    virtual ~CDialogLine();
    CDialogLine(const CDialogLine &) = delete;
    CDialogLine &operator=(const CDialogLine &) = delete;

    // Reads the 63-byte record and the tag after it and gives that tag; 0
    // after "Corrupted file" when either does not fit.
    int Load(CByteReader &file);

    // Resets both spoken lines, then changes the scene first when the line
    // asks for another one, else plays both (the character's first).
    void Start();
    // Plays both lines once a pending scene change is over, then advances
    // their elapsed times.
    void Update();
    bool IsDone() const;
    void Stop();
    // A side without sound sends its speaker back to idle.
    void End();
    // Null for a side that has no spoken line (no characters to say it).
    CDialogVoice *GetHeroineLine() const { return m_HeroineLine.get(); }
    CDialogVoice *GetCharacterLine() const { return m_CharacterLine.get(); }

    std::int32_t GetId() const { return m_Id; }
    // Scene to change to when the line starts; 0 or less for none.
    std::int32_t GetSceneToChangeTo() const { return m_Scene; }
    std::int32_t GetCharacterRow() const { return m_CharacterRow; }
    const SDialogLineSide &GetHeroineSide() const { return m_Heroine; }
    const SDialogLineSide &GetCharacterSide() const { return m_Character; }

private:
    std::int32_t m_Id = 0;
    std::int32_t m_Scene = 0;
    SDialogLineSide m_Heroine;
    SDialogLineSide m_Character;
    std::int32_t m_CharacterRow;
    std::unique_ptr<CDialogVoice> m_HeroineLine;
    std::unique_ptr<CDialogVoice> m_CharacterLine;
    bool m_ChangePending = false;

    void PlayBoth();
};
