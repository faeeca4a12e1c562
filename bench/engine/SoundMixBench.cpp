// Mixing 32 voices for one 10 ms period of the sound device (441 frames at
// 44100 Hz), at assorted rates, volumes and pans. Goal: at most 2 % of the
// period, 200 microseconds.

#include "engine/VxSoundMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_Mix32VoicesFor10Ms(benchmark::State &state) {
    constexpr int kRate = 44100;
    constexpr std::size_t kPeriod = 441;
    std::vector<VxVoice> voices;
    for (int i = 0; i < 32; ++i) {
        auto data = std::make_shared<VxSoundData>();
        data->sampleRate = 22050;
        data->channels = 1 + i % 2;
        data->samples.resize(22050u * static_cast<std::size_t>(data->channels));
        for (std::size_t s = 0; s < data->samples.size(); ++s)
            data->samples[s] =
                static_cast<std::int16_t>(8000.0 * std::sin(0.01 * static_cast<double>(s * (i + 1))));
        VxVoice voice;
        voice.serial = static_cast<std::uint64_t>(i + 1);
        voice.data = data;
        voice.frequency = 22050u + static_cast<std::uint32_t>(i) * 317u;
        voice.volume = -50L * i;
        voice.pan = (i % 5 - 2) * 1000L;
        voice.looping = true;
        voices.push_back(voice);
    }
    VxSoundMixer mixer(kRate);
    mixer.Submit(voices);
    std::vector<std::int16_t> out(kPeriod * 2);
    for (auto _ : state) {
        mixer.Mix(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mix32VoicesFor10Ms);

} // namespace
