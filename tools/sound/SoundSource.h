#pragma once
// A sound described in readable text, rendered to 16-bit mono samples (the
// demo's clicks, chimes, steps, ambiences and music).
//
// One command per line; blank lines and text after '#' are ignored:
//
//   rate N                    samples per second (8000..96000), before any sound
//   note HZ MS LEVEL          a sine with 5 ms ramps at both ends (no click)
//   pluck HZ MS LEVEL         a plucked string: a sine and two soft harmonics
//                             dying away over the length
//   noise MS LEVEL HZ [SWELL] noise with nothing much above HZ; with SWELL
//                             (ms) its level rises and falls like breaking
//                             waves or gusts, SWELL ms from crest to crest
//   rest MS                   silence
//   mix                       the next commands start again at the beginning
//                             and sound over what is there (another voice)
//   loop MS                   the last MS fade into the first MS and are
//                             dropped, so that the sound loops without a seam
//   peak LEVEL                scales the whole sound so that its loudest
//                             sample is LEVEL (0..1): sounds balanced by level
//
// LEVEL is 0..1 of full scale; lengths are at most 60000 ms. The same source
// always gives the same samples.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

struct Sound {
    int rate = 22050;
    std::vector<std::int16_t> samples;
};

struct SourceError {
    int line = 0;
    std::string message;
};

// False with the first error when the source is not valid.
bool RenderSoundSource(std::string_view source, Sound &sound, SourceError &error);

// A 16-bit mono PCM WAV file.
std::vector<std::uint8_t> EncodeWav(const Sound &sound);

} // namespace sound
