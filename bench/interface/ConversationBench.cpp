// One frame of a conversation with a line being spoken: the dialogue
// reactor's Process and DrawSubtitle, then the notepad's and the phone's
// Process, as the frame pump and the post-sprite callback run them. The
// counter x_direct is that frame over issuing the same DrawScreenRect and
// DrawSubTitleText calls directly, timed in the same run (goal: at most 1.2).

#include "plugin/core/Globals.h"
#include "plugin/dialogue/Dialog.h"
#include "plugin/dialogue/DialogCondition.h"
#include "plugin/dialogue/DialogLine.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogReactor.h"
#include "plugin/dialogue/DialogVoice.h"
#include "plugin/framework/SubTitle.h"
#include "plugin/interface/CellphoneManager.h"
#include "plugin/interface/NotepadManager.h"
#include "plugin/interface/ScreenQuad.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/GameOptions.h"
#include "support/Capture.h"
#include "support/DialogFile.h"
#include "support/GameTables.h"
#include "support/Ratio.h"
#include "tools/tables/TableSources.h"

#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using testing_support::DialogFileWriter;
using testing_support::DialogLineRecord;

// Times a conversation frame against the bare drawing calls it is meant to boil down to.
// Conversation builds the tables, the subtitle text and a one-line dialogue in memory, then
// installs SpeakingLink, through which the dialogue code gets its voices and does its drawing.
// SpeakingVoice reports a fixed progress and never finishes, so the measured frames stay alike.
// The benchmark first times Direct, then Frame, on the same object, and reports their ratio.
constexpr const char *kTables = "character nirel 255 255 255\n"
                                "character keeper 200 220 120\n"
                                "dialog keeper\n"
                                "concept keeper_qi\n";
// The keeper's 200, 220, 120 from the table above, in hex with full alpha. Link and direct call
// share it, so both draw the same text colour.
constexpr std::uint32_t kSubtitleColour = 0xFFC8DC78u;
constexpr float kProgress = 0.5f, kDurationMs = 2000.0f;

// A line that has started and never ends, so that every frame draws it.
class SpeakingVoice final : public CDialogVoice {
public:
    // Keeps the pointer without copying the text, so the string must outlive the voice; the
    // callers pass a literal or null.
    explicit SpeakingVoice(const char *stringId) : m_StringId(stringId) {}
    void Reset() override {}
    void Play() override {}
    void Stop() override {}
    bool IsFinished() const override { return false; }
    void UpdateTime() override {}
    void CheckSilentEnd() override {}
    const char *GetStringId() const override { return m_StringId; }
    // Half of 2000 ms, on every call: the subtitle is drawn as at 1000 ms, however many frames
    // have run.
    float GetProgress() const override { return kProgress; }
    float GetDuration() const override { return kDurationMs; }
    bool IsSoundStarted() const override { return true; }

private:
    const char *m_StringId;
};

// The game's subtitle drawing, with voices that keep speaking.
class SpeakingLink final : public CDialogLink {
public:
    // A side without a text row (-1) gets a voice with a null string id. Any other row gets
    // "keeper_hello", whatever its number, as the dialogue has just that line.
    std::unique_ptr<CDialogVoice> CreateVoice(const SDialogLineSide &side) override {
        return std::make_unique<SpeakingVoice>(side.textRow == -1 ? nullptr : "keeper_hello");
    }
    std::uint32_t GetSubtitleColor(const CDialogVoice &) override { return kSubtitleColour; }
    bool IsNotepadVisible() const override { return g_NotepadManager.IsVisible(); }
    // The leading :: reaches the global function; without it this override would call itself
    // without end.
    void DrawScreenRect(float x, float y, float width, float height, std::uint32_t argb) override {
        ::DrawScreenRect(x, y, width, height, argb);
    }
    // The fixed position, size and flags must stay equal to those in Direct, or the two timings
    // would no longer cover the same drawing.
    void DrawSubTitleText(const char *text, float progress, float durationMs, std::uint32_t colour) override {
        ::DrawSubTitleText(text, 0, progress, durationMs, false, colour, 40, 504, 720, 90, false, nullptr);
    }
};

struct Conversation {
    // The link in force is remembered here, before the body installs its own, so that the
    // destructor can put it back.
    Conversation() : previousLink(&GetDialogLink()) {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        context.GetRenderManager()->SetPlayerRenderContext(render);
        context.GetTimeManager()->SetLastDeltaTime(16.0f);
        g_NemoContext = &context;
        g_GameOptions.SetSubtitles(1);
        testing_support::CreateGameTables(context);
        g_ArrayManager.FindArrays();
        GlobalListsFile globals;
        tables::SourceError error;
        // The text form is parsed, then encoded to the bytes GlobalArrayLoad takes, so the
        // character and dialogue lists need no file on disk.
        tables::ParseGlobalListsSource(kTables, globals, error);
        g_ArrayManager.GlobalArrayLoad(tables::EncodeGlobalLists(globals));
        auto *texts =
            static_cast<CKDataArray *>(context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY));
        const int row = texts->AddRow();
        // Column 0 is the id that the voice and Direct both use, column 1 the sentence shown for
        // it.
        texts->SetElementStringValue(row, 0, "keeper_hello");
        texts->SetElementStringValue(row, 1, "Good evening. The lighthouse is closed tonight.");
        // Installed before the dialogue is loaded and played, so the voices are created by
        // SpeakingLink from the start.
        SetDialogLink(&link);
        g_NotepadManager.Init();
        g_CellphoneManager.Init();

        // The opening concept says line 1, the keeper's.
        DialogFileWriter file(1);
        file.Concept(0).Condition(-1).Reaction(206, 1).EndConcepts();
        file.Line({.id = 1, .speaker = 301, .stringId = "keeper_hello"}).End();
        dialog = std::make_unique<CMorvaneDialog>("keeper", g_DialogReactor, g_DialogConditionEvaluator);
        dialog->Load(file.Bytes(), "keeper.dlg");
        g_DialogReactor.UnPause();
        g_DialogReactor.SetCurrentDialog(dialog.get());
        dialog->PlayConcept(0);
        // One untimed step after PlayConcept, so the work of starting the concept is kept out of
        // the timed frames.
        g_DialogReactor.Process();
    }
    // The reactor is reset while the dialogue it was given still exists, and the old link is
    // restored before the link member dies. Members are destroyed only after this body.
    ~Conversation() {
        g_DialogReactor.CKReset();
        g_NotepadManager.OnCKReset();
        g_CellphoneManager.OnCKReset();
        SetDialogLink(previousLink);
        g_NemoContext = nullptr;
    }

    void Frame() {
        g_DialogReactor.Process();
        g_DialogReactor.DrawSubtitle();
        g_NotepadManager.Process();
        g_CellphoneManager.Process();
    }
    // The rectangle is the text box of 40, 504, 720 x 90 widened by 3 on each side: 37, 501, 726 x
    // 96. Its colour, 128 << 24, is black at about half opacity. The text is looked up on each
    // call, so that lookup counts in the reference.
    void Direct() {
        ::DrawScreenRect(37.0f, 501.0f, 726.0f, 96.0f, 128u << 24);
        ::DrawSubTitleText(g_ArrayManager.GetGameString("keeper_hello"), 0, kProgress, kDurationMs, false,
                           kSubtitleColour, 40, 504, 720, 90, false, nullptr);
    }

    testing_support::DebugCapture capture;
    CKContext context;
    CKRenderContext *render = nullptr;
    CDialogLink *previousLink;
    SpeakingLink link;
    // Declared last and so destroyed first, while the link and the context are still alive.
    std::unique_ptr<CMorvaneDialog> dialog;
};

void BM_ConversationFrame(benchmark::State &state) {
    Conversation conversation;
    // Direct needs the text table and render context, so it is timed after the conversation is
    // built, not before.
    const double direct = bench_support::SecondsPerCall([&] {
        conversation.Direct();
        benchmark::ClobberMemory();
    });
    const bench_support::LoopTimer timer;
    for (auto _ : state) {
        conversation.Frame();
        benchmark::ClobberMemory();
    }
    timer.Report(state, "x_direct", direct);
    // Reads 1 if the reactor is still busy after the last frame. A 0 means the line did not last,
    // and then x_direct does not describe a speaking frame.
    state.counters["line_playing"] = g_DialogReactor.IsBusy() ? 1 : 0;
}
BENCHMARK(BM_ConversationFrame)->Unit(benchmark::kMicrosecond);

} // namespace
