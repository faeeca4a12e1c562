#pragma once
// The in-game menu: the pause screen of a running game, to save, load, change
// the subtitles and volumes and quit to the main menu. It is stepped by the
// post-sprite render callback, so it works while the engine is paused. Its
// buttons talk to it by writing a request code. The same object puts up the
// insert-disc prompt of the main menu's cinematics.

class CObjectGroup;

enum EInGameMenuRequest : int {
    kMenuRequestNone = -1,
    kMenuRequestClose = 0,
    kMenuRequestSavePage = 1,
    kMenuRequestLoadPage = 2,
    kMenuRequestLoadNext = 4,
    kMenuRequestLoadPrevious = 5,
    kMenuRequestLoadErrorOk = 6,
    kMenuRequestLoadYes = 7,
    kMenuRequestLoadNo = 8,
    kMenuRequestLoadCancel = 9,
    kMenuRequestSaveNext = 10,
    kMenuRequestSavePrevious = 11,
    kMenuRequestSaveErrorOk = 12,
    kMenuRequestSaveYes = 13,
    kMenuRequestSaveNo = 14,
    kMenuRequestSaveCancel = 15,
    kMenuRequestSlot = 16,
    kMenuRequestSubtitles = 17,
    kMenuRequestOptionsBack = 18,
    kMenuRequestOptions = 19,
    kMenuRequestQuitYes = 20,
    kMenuRequestQuitFaded = 21,
    kMenuRequestDiscOk = 22,
};

// The four thumbnail slots of a page.
inline constexpr int kMenuSlotCount = 4;
// Joystick button 10 opens and closes the menu like Escape.
inline constexpr int kKeyBitMenu = 9;

class CInGameMenuManager {
public:
    // Opens the menu on its main page over the paused game, or closes it and
    // keeps the options changed meanwhile.
    void Show(bool open);
    // Once per rendered frame.
    void Update();
    bool IsOpen() const { return m_Open; }
    // Removes every group of the menu and of the disc prompt.
    void OnCKReset();
    // Puts up the insert-disc prompt; *flag becomes 1 once the current file
    // is available and OK is clicked.
    void AskForDisc(char *flag);

    int GetRequest() const { return m_Request; }
    int GetLoadFirst() const { return m_LoadFirst; }
    int GetSaveFirst() const { return m_SaveFirst; }
    int GetSoundCopy() const { return m_SoundCopy; }
    int GetMusicCopy() const { return m_MusicCopy; }

private:
    void Build();
    void RefreshOptionsPage();
    void ShowSlotPage(int first, bool loadPage);
    void SaveToSlot(int listIndex);
    void HandleCancelKeys();
    void Dispatch();
    // A save's thumbnail takes three frames: the first asks for unpresented
    // frames, the second draws the scene without the interface, the third
    // saves with it. The sequence runs on its own, whatever the buttons
    // request meanwhile.
    void StartThumbnail(int pendingSave);
    void StepThumbnail();
    // Ends a sequence (done or cut short): frames are presented again.
    void AbandonThumbnail();
    void ClickSlot();
    void Load();
    void ApplyOptions();
    void ClickDiscOk();
    void SnapTo(CObjectGroup *group, const char *widget);
    void ShowPage(CObjectGroup *page);
    void BackToMain(CObjectGroup *page);

    CObjectGroup *m_MainGroup = nullptr;
    CObjectGroup *m_LoadPage = nullptr;
    CObjectGroup *m_LoadConfirmation = nullptr;
    CObjectGroup *m_LoadingNotice = nullptr;
    CObjectGroup *m_LoadError = nullptr;
    CObjectGroup *m_SavePage = nullptr;
    CObjectGroup *m_SaveConfirmation = nullptr;
    CObjectGroup *m_SaveError = nullptr;
    CObjectGroup *m_Thumbnails = nullptr;
    CObjectGroup *m_OptionsPage = nullptr;
    CObjectGroup *m_QuitConfirmation = nullptr;
    CObjectGroup *m_DiscPrompt = nullptr;
    char *m_DiscFlag = nullptr;
    int m_LoadFirst = 0;
    int m_SaveFirst = 0;
    int m_SelectedSlot = 0;
    // None until a button writes one: 0 would close a menu never opened.
    int m_Request = kMenuRequestNone;
    int m_SubtitlesCopy = 0;
    int m_SoundCopy = 0;
    int m_MusicCopy = 0;
    int m_LastSound = 0;
    int m_LastMusic = 0;
    bool m_Open = false;
    int m_PendingSave = -1;
    // The copies hold the options only once Show(true) took them.
    bool m_OptionsCopied = false;
};

extern CInGameMenuManager g_InGameMenuManager;
