#pragma once
// What the dialogue engine needs of the parts above it: the spoken lines and
// the characters who say them, the phone, the notepad and the drawing of the
// subtitle. The framework hands this view over as the library loads. Without
// it every line is silent and at once finished, no character is managed and
// nothing is drawn.

#include "plugin/dialogue/DialogVoice.h"

#include <cstdint>
#include <memory>
#include <optional>

struct SDialogLineSide;

class CDialogLink {
public:
    // The spoken line of one side of an exchange; null: a silent side.
    virtual std::unique_ptr<CDialogVoice> CreateVoice(const SDialogLineSide &) { return nullptr; }
    // The line a character is speaking, else the one the phone plays; null
    // when nobody speaks.
    virtual CDialogVoice *FindLineHeard() { return nullptr; }
    // The speaker's subtitle colour, or the phone correspondent's for a line
    // without speaker (0xAARRGGBB).
    virtual std::uint32_t GetSubtitleColor(const CDialogVoice &) { return 0xFFFFFFFFu; }
    virtual bool IsNotepadVisible() const { return false; }
    virtual void DrawScreenRect(float /*x*/, float /*y*/, float /*width*/, float /*height*/,
                                std::uint32_t /*argb*/) {}
    // The subtitle text of a spoken line at its place under the box.
    virtual void DrawSubTitleText(const char * /*text*/, float /*progress*/, float /*durationMs*/,
                                  std::uint32_t /*textColor*/) {}

    // Characters by name ("nirel" is the heroine, any other must be
    // registered): the default idle animation slot, nullopt when the
    // character is not managed.
    virtual std::optional<int> GetIdleAnimation(const char *) { return std::nullopt; }
    virtual void SetIdleAnimation(const char *, int /*slot*/) {}
    // Registers the animation on the character and makes it its idle one;
    // false when the character is not managed.
    virtual bool SetIdleAnimationNamed(const char *, const char * /*animation*/) { return false; }

protected:
    constexpr CDialogLink() = default;
    ~CDialogLink() = default;
};

// The framework's view once handed over; before that, one without characters.
CDialogLink &GetDialogLink();
// Null goes back to the view without characters.
void SetDialogLink(CDialogLink *link);
