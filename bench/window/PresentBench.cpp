// Presenting one finished 800x600 frame through the SDL window back end
// (hand the pixels to SDL and show them) against a plain copy of the same
// bytes, in one run. Goal: at most twice the copy. SDL's dummy video driver
// unless SDL_VIDEODRIVER names another (a real display measures the real
// path).

#include "os/SdlWindow.h"
#include "os/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::vector<std::uint32_t> Frame() {
    std::vector<std::uint32_t> frame(kWidth * kHeight);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return frame;
}

std::intptr_t Procedure(os::Window *window, std::uint32_t message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

void BM_CopyFrame(benchmark::State &state) {
    const std::vector<std::uint32_t> frame = Frame();
    std::vector<std::uint32_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrame);

void BM_PresentFrame(benchmark::State &state) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string failure;
    std::unique_ptr<os::WindowBackend> backend = os::MakeSdlWindowBackend({}, failure);
    if (!backend) {
        state.SkipWithError(("SDL does not start: " + failure).c_str());
        return;
    }
    os::SetWindowBackend(std::move(backend));
    os::RegisterWindowClass("PresentBench", Procedure);
    std::unique_ptr<os::Window> window =
        os::CreateWindow("PresentBench", "Present", os::WindowStyle::Captioned, 0, 0, 0, 0, nullptr);
    window->SetFrame(os::AdjustWindowRect({0, 0, kWidth, kHeight}, os::WindowStyle::Captioned));
    window->Show();
    const std::vector<std::uint32_t> frame = Frame();
    for (auto _ : state)
        window->Present(frame, kWidth, kHeight);
    window.reset();
    os::ResetWindowSystem();
}
BENCHMARK(BM_PresentFrame);

} // namespace
