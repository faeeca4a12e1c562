// The title screen's frame (the menu's step, the input routing and the
// drawing) against drawing its widgets straight; and a credits frame with 400
// lines, most of them below the screen, against a frame that holds only the
// lines on the screen.

#include "interface/TestFont.h"
#include "plugin/core/Globals.h"
#include "plugin/interface/FadeManager.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MainMenuManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/tables/ArrayManager.h"
#include "support/Capture.h"
#include "support/GameTables.h"
#include "support/MediaFiles.h"
#include "support/PluginGlobals.h"
#include "support/Ratio.h"
#include "support/TempFolder.h"

#include "engine/CKContext.h"
#include "engine/CKDataArray.h"
#include "engine/CKInputManager.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

constexpr const char *kPictures[] = {
    "Menu_Principal_Fond",
    "Menu_Principal_Bouton",
    "Menu_Principal_Bouton_Roll",
    "Menu_Principal_Bouton_On",
    "Menu_Credits0",
    "Menu_Credits1",
    "Menu_Credits2",
    "Menu_Credits3",
    "Arrow",
};

// A playing engine with the game tables, the menu's pictures and the cursor,
// the title screen shown and its fade-in over.
struct TitleScreen {
    explicit TitleScreen(int creditLines = 0) : current(folder.Path()) {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        context.GetPathManager()->AddPath(CK_BITMAP_PATH, (folder.Path() / "Textures").string());
        g_NemoContext = &context;
        g_InputManager = static_cast<CKInputManager *>(context.GetManagerByGuid(INPUT_MANAGER_GUID));
        context.Play();
        for (const char *name : kPictures) {
            const int width = std::string(name).find("Bouton") != std::string::npos ? 260 : 64;
            const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * 32), 0xFF336699u);
            const auto bytes = EncodeTga(pixels, width, 32);
            folder.Write(std::string("Textures/") + name + ".tga", std::string(bytes.begin(), bytes.end()));
        }
        CreateGameTables(context);
        AddCredits(creditLines);
        g_ArrayManager.FindArrays();
        auto mouse = std::make_unique<CMouse>("Mouse");
        mouse->AddCursor("Arrow", false);
        g_InterfaceManager.Init();
        g_InterfaceManager.AddMouse(std::move(mouse), true);
        g_InterfaceManager.ShowMouse(true);
        g_InterfaceManager.AddFont(MakeTestFont(folder, "Font", "Aacdehimnrst"));
        g_FadeManager.Init();
        g_MainMenuManager.Show(true);
        g_InputManager->SetMousePosition(432, 223);
        for (int i = 0; i < 120; ++i)
            Frame(10.0f);
    }
    ~TitleScreen() {
        g_InterfaceManager.OnCKReset();
        g_InputManager = nullptr;
        g_NemoContext = nullptr;
    }
    void AddCredits(int lines) {
        if (lines == 0)
            return;
        auto *texts = CKCast<CKDataArray>(context.GetObjectByNameAndClass("TextArray", CKCID_DATAARRAY),
                                          CKCID_DATAARRAY);
        auto add = [&](const char *id, const char *text) {
            const int row = texts->AddRow();
            texts->SetElementStringValue(row, 0, id);
            texts->SetElementStringValue(row, 1, text);
        };
        add("credits_num", std::to_string(lines).c_str());
        char id[32];
        for (int i = 0; i < lines; ++i) {
            std::snprintf(id, sizeof id, "credits_%03d", i);
            add(id, "22,A name in the credits");
        }
    }
    void Frame(float ms) {
        context.GetTimeManager()->SetLastDeltaTime(ms);
        context.GetTimeManager()->PreProcess();
        g_MainMenuManager.Process();
        g_InputManager->PreProcess();
        g_InterfaceManager.ProcessUserInput();
        g_InterfaceManager.Draw();
        g_InputManager->PostProcess();
        g_FadeManager.CheckFinished();
    }

    DebugCapture capture;
    TempFolder folder;
    CurrentFolder current;
    CKContext context;
    CKRenderContext *render = nullptr;
    PluginGlobalsGuard globals;
};

void BM_TitleScreenFrame(benchmark::State &state) {
    TitleScreen screen;
    bench_support::LoopTimer timer;
    for (auto _ : state)
        screen.Frame(0.0f);
    timer.Report(state, "x_memcpy", bench_support::FrameMemcpySeconds());
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMicrosecond);

// The same widgets drawn straight, in the same order, without the menu's
// step, the input routing or the groups: the goal is the frame above at most
// 1.5 times this.
void BM_TitleScreenWidgetsDirect(benchmark::State &state) {
    TitleScreen screen;
    std::vector<CInterfaceObject *> widgets;
    for (int g = 0; g < g_InterfaceManager.GetGroupCount(); ++g) {
        CObjectGroup *group = g_InterfaceManager.GetGroupAt(g);
        if (!group->IsActive())
            continue;
        for (int w = 0; w < group->GetObjectCount(); ++w)
            if (group->GetObjectAt(w)->IsVisible())
                widgets.push_back(group->GetObjectAt(w));
    }
    bench_support::LoopTimer timer;
    for (auto _ : state)
        for (CInterfaceObject *widget : widgets)
            widget->Draw();
    timer.Report(state, "x_memcpy", bench_support::FrameMemcpySeconds());
}
BENCHMARK(BM_TitleScreenWidgetsDirect)->Unit(benchmark::kMicrosecond);

// The credits open and scroll by 650 pixels: lines 2 to 32 are on the
// screen. With 400 lines the rest lie below it; the goal is that frame at most
// 1.5 times the one of 33 lines, which holds only those on the screen (and two
// that have left it at the top).
void CreditsFrame(benchmark::State &state, int lines) {
    TitleScreen screen(lines);
    g_MainMenuManager.ShowCredits();
    for (int i = 0; i < 40; ++i)
        screen.Frame(10.0f);
    for (int i = 0; i < 13; ++i)
        screen.Frame(1000.0f);
    bench_support::LoopTimer timer;
    // The column holds still: every frame draws the same lines.
    for (auto _ : state)
        screen.Frame(0.0f);
    timer.Report(state, "x_memcpy", bench_support::FrameMemcpySeconds());
}

void BM_CreditsFrame400Lines(benchmark::State &state) {
    CreditsFrame(state, 400);
}
BENCHMARK(BM_CreditsFrame400Lines)->Unit(benchmark::kMicrosecond);

void BM_CreditsFrameLinesOnScreen(benchmark::State &state) {
    CreditsFrame(state, 33);
}
BENCHMARK(BM_CreditsFrameLinesOnScreen)->Unit(benchmark::kMicrosecond);

} // namespace
