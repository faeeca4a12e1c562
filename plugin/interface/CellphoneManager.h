#pragma once
// The heroine's mobile phone: the keypad panel "CellphoneGroup" on which the
// player dials a number or browses the unlocked ones and places a call, and
// the lines heard through the phone.

#include "engine/CKHandle.h"

#include <cstdint>
#include <string>
#include <vector>

class CKBehavior;
class CMorvaneSound;
class CObjectGroup;
class CSpokenLine;
class CStaticObject;
class CTextStatic;

// The key codes the keypad's buttons store.
enum ECellphoneKey : int {
    kCellKey0 = 100, // to 109: the digits
    kCellKeyStar = 110,
    kCellKeyPound = 111,
    kCellKeyClear = 112,
    kCellKeySend = 113,
    kCellKeyEnd = 114,
    kCellKeyUp = 115,
    kCellKeyDown = 116,
};

struct SCellphoneContact {
    std::string number;
    std::string name; // empty: not shown when browsing
    std::int32_t callValue = -1;
};

class CCellphoneManager {
public:
    // The most digits, stars and pounds the display takes.
    static constexpr std::size_t kNumberMax = 8;

    CCellphoneManager() = default;
    virtual ~CCellphoneManager() = default;
    CCellphoneManager(const CCellphoneManager &) = delete;
    CCellphoneManager &operator=(const CCellphoneManager &) = delete;

    // Builds the panel and reads the contacts.
    virtual void Init();
    virtual void Process();
    // Forgets everything; the interface's own reset destroys the group.
    virtual void OnCKReset();
    // Opens the panel with the heroine taking the phone out, or closes it
    // with her putting it away.
    virtual void Show(bool show);
    void Hide() { Show(false); }
    // The inventory's phone: she takes the phone out; her animation shows the panel.
    void StartTakeOut();
    void StartPutAway();
    void SetPanelVisible(bool visible);
    void ShowPanel();
    bool IsPanelVisible() const;

    // Plays a line heard through the phone, said by the speaker (a character
    // id); a line still playing is stopped first.
    void PlayLine(CSpokenLine *line, const char *speaker);
    void AbortPlayLine();
    std::uint32_t GetSpeakerSubtitleColor() const;
    void ParseUnlockedNumbers();

    // Where the CellphoneNotifier block is told of a call placed.
    void SetNotifier(CKBehavior *notifier);
    // Where a keypad button's click stores its key.
    int *GetPendingKeyPtr() { return &m_PendingKey; }

    CSpokenLine *GetLine() const { return m_Line; }
    const std::string &GetNumber() const { return m_Number; }
    const std::vector<SCellphoneContact> &GetContacts() const { return m_Contacts; }
    int GetContactIndex() const { return m_ContactIndex; }
    bool IsTakingOut() const { return m_TakingOut; }
    bool IsPuttingAway() const { return m_PuttingAway; }

private:
    void Build();
    // False when the key ends this frame's step.
    bool ProcessKey(CTextStatic &text);
    void Browse(int step);
    void ShowContact(int index);
    void PlaceCall();
    void ClearDisplay();
    void SetNamePicture(const std::string &picture);
    void SetMenuModeOff();
    CTextStatic *FindText() const;
    CStaticObject *FindName() const;
    void StopLine();

    CObjectGroup *m_Group = nullptr;
    int m_PendingKey = -1;
    int m_ContactIndex = -1;
    bool m_ContactShown = false;
    bool m_TakingOut = false;
    bool m_PuttingAway = false;
    bool m_PutAwayAfterTakeOut = false;
    bool m_CallAfterTakeOut = false;
    std::string m_Number;
    std::string m_Speaker;
    CSpokenLine *m_Line = nullptr;
    CMorvaneSound *m_LineSound = nullptr; // cleared by the sound when deleted
    // By handle: the block goes with its scene.
    CKHandle<CKBehavior> m_Notifier;
    std::vector<SCellphoneContact> m_Contacts;
};

extern CCellphoneManager g_CellphoneManager;
