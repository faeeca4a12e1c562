// Saves: the thumbnail of an 800 x 600 frame, goal within 2x of the frame's
// dump plus one plain pass reading every pixel of it ("ThumbnailOverReadPass");
// reading a save of 400 records, goal within 1.5x of reading its bytes
// ("ReadOverFileRead").

#include "support/Ratio.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "os/Files.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/SaveGameManager.h"
#include "shared/GameOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Our work over the reference's, each timed in alternating rounds and taken at
// its fastest, so that a busy machine slowing one round weighs on neither.
template <typename Ours, typename Reference> double FastestRatio(Ours &&ours, Reference &&reference) {
    double bestOurs = 0, bestReference = 0;
    for (int round = 0; round < 5; ++round) {
        const double o = bench_support::SecondsPerCall(ours), r = bench_support::SecondsPerCall(reference);
        bestOurs = round == 0 ? o : std::min(bestOurs, o);
        bestReference = round == 0 ? r : std::min(bestReference, r);
    }
    return bestOurs / bestReference;
}

struct Frame {
    Frame() {
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        std::uint32_t *pixels = render->GetBackBuffer().Pixels();
        for (std::uint32_t i = 0; i < 800 * 600; ++i)
            pixels[i] = 0xFF000000u | (i * 2654435761u) >> 8;
        g_NemoContext = &context;
    }
    ~Frame() { g_NemoContext = nullptr; }

    CKContext context;
    CKRenderContext *render = nullptr;
};

void BM_SaveThumbnail(benchmark::State &state) {
    Frame frame;
    CSaveGameManager manager;
    std::vector<std::uint32_t> dump;
    auto thumbnail = [&] {
        manager.GetScreenShot();
        benchmark::DoNotOptimize(manager.GetThumbnail().data());
    };
    auto readPass = [&] {
        int width = 0, height = 0;
        frame.render->DumpToMemory(nullptr, VXBUFFER_BACKBUFFER, dump, &width, &height);
        std::uint32_t sum = 0;
        for (std::uint32_t pixel : dump)
            sum += pixel;
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state)
        thumbnail();
    state.counters["ThumbnailOverReadPass"] = FastestRatio(thumbnail, readPass);
}
BENCHMARK(BM_SaveThumbnail);

// A save folder of its own in the current folder, for the life of the object.
struct SaveFolder {
    SaveFolder() {
        fs::create_directories(root / g_SaveFolderName);
        fs::current_path(root);
        ForgetMyDocumentsFolder();
        GetMyDocumentsFolder(g_SaveFolderName);
    }
    ~SaveFolder() {
        fs::current_path(previous);
        ForgetMyDocumentsFolder();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path previous = fs::current_path();
    fs::path root = fs::temp_directory_path() / ("morvane-savebench-" + std::to_string(::getpid()));
};

void BM_ReadSaveFile(benchmark::State &state) {
    SaveFolder folder;
    SaveGameData save;
    save.header.scene = 21030;
    for (int i = 0; i < 100; ++i) {
        const std::string id = "record_" + std::to_string(i);
        CopySaveId(save.concepts.emplace_back().id, id.c_str());
        CopySaveId(save.gameStates.emplace_back().id, id.c_str());
        CopySaveId(save.items.emplace_back().id, id.c_str());
        save.scenes.push_back({20000 + i, 1, i});
    }
    const fs::path file = folder.root / g_SaveFolderName / "save9999.sav";
    os::WriteFileAtomic(file, EncodeSaveFile(save));
    CSaveGameManager manager;
    manager.Init();
    auto read = [&] { benchmark::DoNotOptimize(manager.ReadSaveFile(kFixedSaveSlot)); };
    for (auto _ : state)
        read();
    state.counters["ReadOverFileRead"] =
        FastestRatio(read, [&] { benchmark::DoNotOptimize(os::ReadFile(file)); });
}
BENCHMARK(BM_ReadSaveFile);

} // namespace
