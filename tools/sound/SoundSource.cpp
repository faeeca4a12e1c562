/*
 * Reads the source line by line, checks each command and runs it at once on one Mixer, whose
 * samples become 16-bit only after the last line. The commands share the Mixer's write position:
 * notes, plucks, noises and rests move it on, and mix puts it back to the start. Loop and peak
 * work on the samples present when they run, so their place in the source matters. EncodeWav is a
 * separate step that turns the finished samples into WAV bytes.
 */
#include "tools/sound/SoundSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace sound {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRampMs = 5.0;
constexpr double kMaxMs = 60000.0;

// Mixes in floating point: voices added over each other may pass full scale
// until the end, where they are clipped (or scaled by "peak").
class Mixer {
public:
    explicit Mixer(int rate) : m_Rate(rate) {}
    int Rate() const { return m_Rate; }
    // Rounds down to whole samples: 5 ms at 22050 Hz is 110.25, so 110.
    std::size_t Count(double ms) const { return static_cast<std::size_t>(ms * m_Rate / 1000.0); }
    // The next sample of the current voice.
    void Add(double value) {
        // The cursor never passes the end of the samples, so this grows them by one at most;
        // inside them, the value is added to what another voice left there.
        if (m_Cursor >= m_Samples.size())
            m_Samples.resize(m_Cursor + 1, 0.0);
        m_Samples[m_Cursor++] += value;
    }
    void Skip(std::size_t count) {
        // Samples passed over keep their sound, so a rest in a later voice silences nothing; past
        // the end it adds zeros, which lengthens the sound.
        m_Cursor += count;
        if (m_Cursor > m_Samples.size())
            m_Samples.resize(m_Cursor, 0.0);
    }
    void Rewind() { m_Cursor = 0; }
    // The last count samples faded into the first ones, then dropped.
    bool Loop(std::size_t count) {
        // The sound must hold the fade twice, or the faded head and the tail would overlap.
        if (count == 0 || count * 2 > m_Samples.size())
            return false;
        const std::size_t tail = m_Samples.size() - count;
        for (std::size_t i = 0; i < count; ++i) {
            const double in = static_cast<double>(i) / static_cast<double>(count);
            // Square roots keep the summed power even, since the squares of the two weights add up
            // to 1. Sample 0 becomes purely the tail's first sample, which used to follow the new
            // last one, hence no jump at the seam. With 10 samples and a count of 4, samples 6 to
            // 9 fade into 0 to 3 and 6 remain.
            m_Samples[i] = m_Samples[i] * std::sqrt(in) + m_Samples[tail + i] * std::sqrt(1.0 - in);
        }
        m_Samples.resize(tail);
        // The cursor may have stood in the dropped tail; the next voice then goes on at the new
        // end.
        m_Cursor = std::min(m_Cursor, tail);
        return true;
    }
    void Peak(double level) {
        double loudest = 0.0;
        for (double s : m_Samples)
            loudest = std::max(loudest, std::abs(s));
        // Silence has no loudest sample to divide by and stays as it is. Otherwise quiet sounds
        // are raised too: a loudest sample of 0.5 and a level of 0.9 give a factor of 1.8.
        if (loudest > 0.0)
            for (double &s : m_Samples)
                s *= level / loudest;
    }
    std::vector<std::int16_t> Pcm() const {
        std::vector<std::int16_t> pcm;
        pcm.reserve(m_Samples.size());
        // Clamping comes before the conversion, so a sum of 1.4 becomes 32767 instead of wrapping
        // round.
        for (double s : m_Samples)
            pcm.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0, 1.0) * 32767.0)));
        return pcm;
    }

private:
    int m_Rate;
    std::vector<double> m_Samples;
    std::size_t m_Cursor = 0;
};

// Gain at sample i: up from 0, held at 1, then down. A sound shorter than two ramps never reaches
// 1: 88 samples with a ramp of 110.25 peak at 44 / 110.25, about 0.4.
double Ramp(std::size_t i, std::size_t count, double ramp) {
    return std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - i) / ramp});
}

void Note(Mixer &mixer, double hertz, double ms, double level) {
    const std::size_t count = mixer.Count(ms);
    const double ramp = kRampMs * mixer.Rate() / 1000.0;
    for (std::size_t i = 0; i < count; ++i)
        mixer.Add(level * Ramp(i, count, ramp) *
                  std::sin(2.0 * kPi * hertz * static_cast<double>(i) / mixer.Rate()));
}

void Pluck(Mixer &mixer, double hertz, double ms, double level) {
    const std::size_t count = mixer.Count(ms);
    const double ramp = kRampMs * mixer.Rate() / 1000.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / mixer.Rate();
        const double phase = 2.0 * kPi * hertz * t;
        // Dies to about 5% by the end of the note.
        const double decay = std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(count));
        // Dividing by 1.4, the sum of the three weights, keeps the tone within -1 to 1.
        const double tone =
            (std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase)) / 1.4;
        mixer.Add(level * Ramp(i, count, ramp) * decay * tone);
    }
}

// Noise from a fixed generator through two one-pole low-pass filters.
void Noise(Mixer &mixer, double ms, double level, double hertz, double swellMs, std::uint32_t &seed) {
    const std::size_t count = mixer.Count(ms);
    // Share of the gap to its input that each filter closes per sample: about 0.25 for 1000 Hz at
    // a rate of 22050.
    const double alpha = 1.0 - std::exp(-2.0 * kPi * hertz / mixer.Rate());
    // Two poles lose level above the corner: make up for it roughly, so
    // that LEVEL means about the same loudness at any HZ.
    const double makeUp = std::min(8.0, std::sqrt(static_cast<double>(mixer.Rate()) / (2.0 * hertz)));
    double first = 0.0, second = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, scaled to -1 up to just below 1; the low bits of such a generator
        // repeat too soon.
        const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
        first += alpha * (white - first);
        second += alpha * (first - second);
        double swell = 1.0;
        if (swellMs > 0.0) {
            const double cycle = static_cast<double>(i) * 1000.0 / mixer.Rate() / swellMs;
            // Starts at a quarter of the level and is full halfway through each cycle. Squaring
            // makes the troughs longer than the crests: a quarter of the way in, the gain is only
            // about 0.44.
            swell = 0.25 + 0.75 * std::pow(0.5 - 0.5 * std::cos(2.0 * kPi * cycle), 2.0);
        }
        mixer.Add(std::clamp(level * makeUp * second * swell, -1.0, 1.0));
    }
}

struct Command {
    std::string word;
    std::vector<double> numbers;
};

// Checks the count of numbers as well as their ranges; RenderSoundSource relies on this when it
// indexes them.
bool Valid(const Command &c) {
    const auto &n = c.numbers;
    auto length = [](double ms) { return ms > 0 && ms <= kMaxMs; };
    auto level = [](double l) { return l >= 0 && l <= 1; };
    if (c.word == "rate")
        return n.size() == 1 && n[0] >= 8000 && n[0] <= 96000;
    if (c.word == "note" || c.word == "pluck")
        return n.size() == 3 && n[0] > 0 && length(n[1]) && level(n[2]);
    if (c.word == "noise")
        return (n.size() == 3 || n.size() == 4) && length(n[0]) && level(n[1]) && n[2] >= 20 &&
               (n.size() == 3 || length(n[3]));
    if (c.word == "rest" || c.word == "loop")
        return n.size() == 1 && length(n[0]);
    if (c.word == "peak")
        return n.size() == 1 && n[0] > 0 && level(n[0]);
    if (c.word == "mix")
        return n.empty();
    return false;
}

} // namespace

bool RenderSoundSource(std::string_view source, Sound &sound, SourceError &error) {
    std::istringstream lines{std::string(source)};
    std::string line;
    std::optional<Mixer> mixer;
    std::uint32_t seed = 12345u;
    sound = {};
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        Command command;
        if (!(words >> command.word))
            continue;
        std::string word;
        bool numeric = true;
        while (words >> word) {
            char *end = nullptr;
            command.numbers.push_back(std::strtod(word.c_str(), &end));
            // The number must use up the whole word, so "12x" fails, and "inf" is refused as not
            // finite.
            numeric = numeric && end && *end == '\0' && std::isfinite(command.numbers.back());
        }
        auto fail = [&](std::string message) {
            error = {number, std::move(message)};
            return false;
        };
        if (!numeric || !Valid(command))
            return fail("expected rate N, note HZ MS LEVEL, pluck HZ MS LEVEL, noise MS LEVEL HZ [SWELL], "
                        "rest MS, mix, loop MS or peak LEVEL");
        const auto &n = command.numbers;
        if (command.word == "rate") {
            if (mixer)
                return fail("rate comes before any sound");
            sound.rate = static_cast<int>(n[0]);
            continue;
        }
        // The first command other than rate fixes the sample rate for good, as the Mixer counts
        // its samples by it.
        if (!mixer)
            mixer.emplace(sound.rate);
        // Loop does its work inside its own condition; when it succeeds, control falls through to
        // the peak test, which does not match.
        if (command.word == "note")
            Note(*mixer, n[0], n[1], n[2]);
        else if (command.word == "pluck")
            Pluck(*mixer, n[0], n[1], n[2]);
        else if (command.word == "noise")
            Noise(*mixer, n[0], n[1], n[2], n.size() == 4 ? n[3] : 0.0, seed);
        else if (command.word == "rest")
            mixer->Skip(mixer->Count(n[0]));
        else if (command.word == "mix")
            mixer->Rewind();
        else if (command.word == "loop" && !mixer->Loop(mixer->Count(n[0])))
            return fail("loop needs a sound at least twice as long");
        else if (command.word == "peak")
            mixer->Peak(n[0]);
    }
    // A source without such commands is still valid and gives no samples.
    if (mixer)
        sound.samples = mixer->Pcm();
    return true;
}

namespace {

void PutLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> EncodeWav(const Sound &sound) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(sound.rate);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the first 8 bytes of the file, so 100 samples give 236 here in a file of
    // 244 bytes.
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, rate, 4);
    // Bytes per second, then bytes per sample and bits per sample.
    PutLe(out, rate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (std::int16_t sample : sound.samples)
        PutLe(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

} // namespace sound
