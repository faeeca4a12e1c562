// make_sound: writes a 16-bit mono WAV file from a readable description of
// notes, for the demo's sounds.
//
//     # a rising chime
//     rate 22050
//     note 660 250 0.5     # frequency in Hz, length in ms, level 0..1
//     rest 100             # silence, in ms
//
// Each note is a sine with 5 ms ramps at both ends, so that it does not click.

#include "os/Files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRampMs = 5.0;

void PutLe(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Wav(const std::vector<std::int16_t> &samples, int rate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    PutLe(out, static_cast<std::uint32_t>(rate) * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (std::int16_t sample : samples)
        PutLe(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

void AddNote(std::vector<std::int16_t> &samples, int rate, double hertz, double ms, double level) {
    const auto count = static_cast<std::size_t>(ms * rate / 1000.0);
    const double ramp = kRampMs * rate / 1000.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double edge =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - i) / ramp});
        const double value = level * edge * std::sin(2.0 * kPi * hertz * static_cast<double>(i) / rate);
        samples.push_back(static_cast<std::int16_t>(std::lrint(value * 32767.0)));
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sound DESCRIPTION.txt OUT.wav\n");
        return 2;
    }
    std::optional<std::string> text = os::ReadTextFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "make_sound: cannot read %s\n", argv[1]);
        return 1;
    }
    int rate = 22050;
    std::vector<std::int16_t> samples;
    std::istringstream lines(*text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (!(words >> word))
            continue;
        double hertz = 0, ms = 0, level = 0;
        bool ok = true;
        if (word == "rate")
            ok = static_cast<bool>(words >> rate) && rate >= 8000 && rate <= 96000;
        else if (word == "note")
            ok = static_cast<bool>(words >> hertz >> ms >> level) && hertz > 0 && ms > 0 && ms <= 60000 &&
                 level >= 0 && level <= 1;
        else if (word == "rest")
            ok = static_cast<bool>(words >> ms) && ms > 0 && ms <= 60000;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "make_sound: %s line %d: expected rate N, note HZ MS LEVEL or rest MS\n",
                         argv[1], number);
            return 1;
        }
        if (word == "note")
            AddNote(samples, rate, hertz, ms, level);
        else if (word == "rest")
            samples.resize(samples.size() + static_cast<std::size_t>(ms * rate / 1000.0), 0);
    }
    if (!os::WriteFileAtomic(argv[2], Wav(samples, rate))) {
        std::fprintf(stderr, "make_sound: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
