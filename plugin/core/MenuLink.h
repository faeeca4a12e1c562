#pragma once
// What the menus of the interface need of the framework: the save games, the
// scene change and the data-file locator's disc. The framework hands this view
// over as the library loads. Without it there is no save, no scene change
// and no disc: reads find nothing and writes fail.

#include <cstdint>
#include <optional>
#include <span>

// What a load or save page shows of a save: its date and thumbnail, valid
// until the next read or save.
struct SaveSummary {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    std::span<const std::uint32_t> thumbnail; // 128 x 128, 0xFFRRGGBB
};

class CMenuLink {
public:
    virtual void RefreshSaveList() {}
    virtual int GetSaveCount() const { return 0; }
    // Save n of the list, newest first; nullopt when it cannot be read.
    virtual std::optional<SaveSummary> ReadSaveFile(int) { return std::nullopt; }
    // The scene a loaded save enters (then pending), or -1.
    virtual int LoadGame(int) { return -1; }
    // -1 writes a new save, n overwrites save n of the list; the number used or -1.
    virtual int SaveGame(int) { return -1; }
    virtual void StartSceneChange(int, bool /*fade*/, bool /*fadeMusic*/, bool /*reload*/,
                                  bool /*restoreCompanion*/) {}
    virtual const char *GetVolumeLabel() const { return ""; }
    virtual bool IsCurrentFileAvailable() { return false; }

protected:
    constexpr CMenuLink() = default;
    ~CMenuLink() = default;
};

// The framework's view once handed over; before that, one without saves.
CMenuLink &GetMenuLink();
// Null goes back to the view without saves.
void SetMenuLink(CMenuLink *link);
