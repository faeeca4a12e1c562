// What the dialogue engine needs of the parts above it, handed over as the
// library loads: spoken lines said by the characters or the phone, the idle
// animations of the characters, the notepad's state and the subtitle drawing.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/framework/SubTitle.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ScreenQuad.h"

#include "os/Text.h"

namespace {

// "nirel" is the heroine; any other name must be registered.
CPerso *FindManaged(const char *name) {
    if (!name)
        return nullptr;
    if (os::EqualsNoCase(name, "nirel"))
        return &g_Nirelia;
    return g_PersoManager.HasPersoNamed(name) ? g_PersoManager.FindPersoNamed(name) : nullptr;
}

class CFrameworkDialogLink final : public CDialogLink {
public:
    std::unique_ptr<CDialogVoice> CreateVoice(const SDialogLineSide &side) override {
        return std::make_unique<CSpokenLine>(side.textRow, side.characterRow, side.animRow,
                                             side.expressionRow, side.extraTime, side.startFrame);
    }

    CDialogVoice *FindLineHeard() override {
        if (CSpokenLine *line = g_PersoManager.FindLinePlaying())
            return line;
        return g_CellphoneManager.GetLine();
    }

    std::uint32_t GetSubtitleColor(const CDialogVoice &voice) override {
        // Every voice the game makes is a spoken line.
        const CPerso *speaker = static_cast<const CSpokenLine &>(voice).GetSpeaker();
        return speaker ? static_cast<std::uint32_t>(speaker->GetSubtitleColor())
                       : g_CellphoneManager.GetSpeakerSubtitleColor();
    }

    bool IsNotepadVisible() const override { return g_NotepadManager.IsVisible(); }

    void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) override {
        ::DrawScreenRect(x, y, width, height, argb);
    }

    void DrawSubTitleText(const char *text, float progress, float durationMs,
                          std::uint32_t textColor) override {
        ::DrawSubTitleText(text, 0, progress, durationMs, false, textColor, 40, 504, 720, 90, false, nullptr);
    }

    std::optional<int> GetIdleAnimation(const char *name) override {
        const CPerso *perso = FindManaged(name);
        return perso ? std::optional<int>(perso->GetIdleAnimation()) : std::nullopt;
    }

    void SetIdleAnimation(const char *name, int slot) override {
        if (CPerso *perso = FindManaged(name))
            perso->SetIdleAnimation(slot);
    }

    bool SetIdleAnimationNamed(const char *name, const char *animation) override {
        CPerso *perso = FindManaged(name);
        if (!perso)
            return false;
        perso->SetIdleAnimation(perso->RegisterAnimation(animation, 15.0f, false, 7.0f, true));
        return true;
    }
};

CFrameworkDialogLink g_FrameworkDialogLink;

[[maybe_unused]] const bool g_DialogLinkHandedOver = (SetDialogLink(&g_FrameworkDialogLink), true);

} // namespace
