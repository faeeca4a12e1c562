#pragma once
// What the game's screens ask of the framework above them: the interface's
// default font, the data-file locator for videos that may lie on a disc, the
// scene change and the control type. The framework hands this view over as
// the library loads; without it there is no font, no file is available, no
// scene change starts and the control type stays as it is.

class CMorvaneFont;

class CScreenServices {
public:
    virtual CMorvaneFont *GetDefaultFont() { return nullptr; }
    // The disc label that the next file check expects.
    virtual void SetVolumeLabel(const char *) {}
    virtual void SetCurrentFile(const char *) {}
    // The current file can be had without asking for a disc.
    virtual bool IsCurrentFileAvailable() { return false; }
    virtual void StartSceneChange(int, bool /*fade*/, bool /*fadeMusic*/, bool /*reload*/,
                                  bool /*restoreCompanion*/) {}
    virtual void SetMouseControl(bool) {}

protected:
    constexpr CScreenServices() = default;
    ~CScreenServices() = default;
};

// The framework's view once handed over; before that, one without services.
CScreenServices &GetScreenServices();
// Null goes back to the view without services.
void SetScreenServices(CScreenServices *services);
