#pragma once
// The title screen: the main buttons over an animated picture, the load list,
// the cinematics replay list and the options panel opened and closed through
// short videos, the scrolling credits, the quit popup with the exit splash,
// and the start of a new game. Widgets only write request numbers into the
// manager (m_Phase, m_Action and a few more); Process, once per frame, carries
// the requests out, each waiting for a running fade to end.

#include <string>

class CBaseButton;
class CBinkObject;
class CMorvaneSound;
class CObjectGroup;
class CInterfaceObject;
struct SaveSummary;

// What closes an open panel when Back or Escape is pressed.
struct MenuBackEntry {
    int closePhase = -1;
    CBinkObject *closeVideo = nullptr; // a member of "MainMenuGroup", or null
    std::string closeSound;
};

class CMainMenuManager {
public:
    static constexpr int kNone = -1;
    static constexpr int kLoadEntry = 0;
    static constexpr int kReplayEntry = 1;
    static constexpr int kOptionsEntry = 2;
    static constexpr int kCreditsEntry = 3;

    void Show(bool show);
    // Removes every menu group; also the boot's reset.
    void OnCKReset();
    bool IsVisible() const;
    void SetEndCreditsMode(bool on) { m_EndCreditsMode = on; }
    bool IsEndCreditsMode() const { return m_EndCreditsMode; }
    void Process();
    // Asks the player for the video g_BinkName, continuing at nextPhase once
    // the fade-out has ended; a file that is missing asks for its disc.
    void StartVideo(int nextPhase);

    // The layout; each showing builds everything anew.
    void Build();
    void RefreshOptionsPanel();
    void ApplyOptions();
    void ApplyAntiAlias();

    void ShowLoadPanel();
    // The arrows and the four slots of the load list's page at m_LoadFirst.
    void FillLoadList();
    // Loads save m_LoadFirst + m_LoadSlot; a save that cannot be read shows
    // the error popup over the list.
    void LoadSelectedGame();
    void FillReplayList();

    void ShowCredits();
    bool BuildCredits();
    void AddCreditLine(const char *prefix, int number);
    void ResetCreditsBackgrounds();
    void PinCreditsWidgets();
    void UpdateCredits();
    void CloseCredits();

    void ShowQuitPopup();
    void UpdateExitSplash();

    // The requests, written by the widgets' behaviours.
    int m_Phase = kNone;
    int m_Action = kNone;
    int m_BackPressed = 0;
    int m_LoadSlot = 0;
    int m_ReplaySlot = 0;
    int m_WebClicked = 0;
    char m_RetryVideo = 0; // set to 1 by the disc prompt
    // The options as edited on the panel.
    int m_EditSubtitles = 0;
    int m_EditSoundVolume = 0;
    int m_EditMusicVolume = 0;
    int m_EditAntiAlias = 0;
    int m_EditDetailLevel = 0;
    int m_EditControlType = 1;

    int GetBackIndex() const { return m_BackIndex; }
    bool IsDone() const { return m_Done; }
    int GetSplashState() const { return m_SplashState; }
    float GetSplashTimer() const { return m_SplashTimer; }
    int GetKeyboardChosen() const { return m_KeyboardChosen; }
    int GetLoadFirst() const { return m_LoadFirst; }
    int GetReplayFirst() const { return m_ReplayFirst; }
    int GetCreditLineCount() const { return m_CreditLineCount; }
    int GetCreditsHeight() const { return m_CreditsHeight; }
    int GetCreditsScroll() const { return m_CreditsScroll; }
    int GetCreditsPicture() const { return m_CreditsPicture; }
    float GetCreditsRemainder() const { return m_CreditsRemainder; }
    CMorvaneSound *GetMenuLoopSound() const { return m_MenuLoopSound; }
    const MenuBackEntry &GetBackEntry(int index) const { return m_BackEntries[index]; }

private:
    void CopyOptions();
    void FireBackEntry(int index);
    // True when the frame's processing ends with the phase step.
    bool StepPhase();
    // True when the action stays requested.
    bool StepAction();
    void OpenPanel(const char *buttonVideo, const char *panelVideo, int nextPhase);
    void ClosePanel(CObjectGroup *panel, const char *closeVideo, const char *mainButton);
    void FadeOutWithMusic(float milliseconds);
    void FadeInWithMusic(float milliseconds);
    void ShowTitleGroups();
    void ChangeDetailLevel(int step);
    void SelectMouseControl();
    void SelectKeyboardControl();
    void ShowControlPopup(const char *groupName, const char *message);
    void CloseControlPopups();
    bool KeyboardPopupClickedByMouse() const;
    void PageLoadList(int step);
    void ShowLoadError();
    void PageReplayList(int step);
    void PlayReplaySlot();
    bool IsVideoPlaying(const char *name);
    CInterfaceObject *MenuWidget(const char *name);

    void BuildTitle();
    void BuildLoadPanel();
    void BuildReplayPanel();
    void BuildOptionsPanel();
    void AddGears();
    void StartLoopSound();

    CObjectGroup *m_BkgGroup = nullptr;
    CObjectGroup *m_MenuGroup = nullptr;
    CObjectGroup *m_LoadGroup = nullptr;
    CObjectGroup *m_LoadingGroup = nullptr;
    CObjectGroup *m_LoadErrorGroup = nullptr;
    CObjectGroup *m_ReplayGroup = nullptr;
    CObjectGroup *m_CreditsGroup = nullptr;
    CObjectGroup *m_OptionsGroup = nullptr;
    CObjectGroup *m_EngBinkGroup = nullptr;
    CObjectGroup *m_QuitGroup = nullptr;
    CObjectGroup *m_RecapGroup = nullptr;
    CMorvaneSound *m_MenuLoopSound = nullptr; // owned by the sound manager, which clears it
    CBaseButton *m_MouseButton = nullptr;
    CBaseButton *m_KeyboardButton = nullptr;
    float m_SplashTimer = 0.0f;
    int m_SplashState = 0;
    int m_BackIndex = kNone;
    int m_LoadFirst = 0;
    int m_ReplayFirst = 0;
    int m_CreditLineCount = 0;
    int m_CreditsHeight = 0;
    int m_CreditsScroll = 0;
    int m_CreditsPicture = 0;
    float m_CreditsRemainder = 0.0f;
    MenuBackEntry m_BackEntries[4];
    int m_KeyboardChosen = 0;
    int m_LastSoundVolume = 0;
    // The phase the pending video continues at, for a retry after the disc prompt.
    int m_VideoPhase = kNone;
    bool m_Done = false;
    bool m_EndCreditsMode = false;
};

extern CMainMenuManager g_MainMenuManager;

// A save's date as the load lists show it: "day/month/year hour:minute".
std::string FormatSaveDate(const SaveSummary &save);
// What a load or save list shows under save n when it holds no readable save:
// nothing past the end of the list, a warning for a listed save that is
// damaged.
std::string UnreadableSaveCaption(int n);

// Resets the game progress, sets the two starting game states and warps to
// the first scene.
void StartNewGame();
