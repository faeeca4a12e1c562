/*
 * Turns a VideoContent into one block of bytes: a header, then the frames in order, then the sound
 * samples. EncodeVideo checks the limits, writes the header and passes each picture through
 * RunLengthCode, keeping the coded form when it is shorter than the raw pixels. 32-bit numbers go
 * out through PutU32, lowest byte first whatever the machine's own order. A refusal gives an empty
 * vector, even when part of the output was already built.
 */
#include "video/VideoFile.h"

namespace video {

namespace {

void PutU32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Runs of 2 to 128 equal pixels become one control byte and the pixel;
// everything else goes in literal groups of up to 128.
std::vector<std::uint8_t> RunLengthCode(const std::vector<std::uint32_t> &pixels) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < pixels.size()) {
        std::size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run >= 2) {
            // The high bit marks a run and the low seven bits hold its length less one. Pixels A A
            // A B C C become 0x82 A, 0x00 B, 0x81 C: 15 bytes instead of 24.
            out.push_back(static_cast<std::uint8_t>(0x80u | (run - 1)));
            PutU32(out, pixels[i]);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        // The group stops before a pixel that equals its successor, so that the next turn can code
        // the pair as a run. The last pixel has no successor and joins the group.
        while (i + literal < pixels.size() && literal < 128 &&
               !(i + literal + 1 < pixels.size() && pixels[i + literal] == pixels[i + literal + 1]))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        for (std::size_t k = 0; k < literal; ++k)
            PutU32(out, pixels[i + k]);
        i += literal;
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> EncodeVideo(const VideoContent &content) {
    // Widened before multiplying: two 32-bit sides could overflow 32 bits.
    const std::uint64_t pixels = std::uint64_t{content.Width} * content.Height;
    if (content.Width == 0 || content.Height == 0 || content.Width > kMaxVideoSide ||
        content.Height > kMaxVideoSide || pixels > kMaxVideoPixels || content.Frames.empty() ||
        content.Frames.size() > kMaxVideoFrames || content.FrameRate == 0 || content.FrameRateDiv == 0)
        return {};
    if (content.SoundRate == 0
            ? (content.SoundChannels != 0 || !content.Samples.empty())
            : (content.SoundChannels < 1 || content.SoundChannels > 2 ||
               content.Samples.size() % content.SoundChannels != 0 || content.Samples.size() > 0xFFFFFFFFu))
        return {};
    std::vector<std::uint8_t> out{'M', 'V', 'B', 'K'};
    PutU32(out, content.HasAlpha ? 2 : 1);
    PutU32(out, content.Width);
    PutU32(out, content.Height);
    PutU32(out, static_cast<std::uint32_t>(content.Frames.size()));
    PutU32(out, content.FrameRate);
    PutU32(out, content.FrameRateDiv);
    PutU32(out, content.SoundRate);
    PutU32(out, content.SoundChannels);
    PutU32(out, static_cast<std::uint32_t>(content.Samples.size()));
    if (content.HasAlpha)
        PutU32(out, 1);
    for (const VideoFrame &frame : content.Frames) {
        if (frame.Pixels.size() != pixels)
            return {};
        const std::vector<std::uint8_t> coded = RunLengthCode(frame.Pixels);
        // A picture without runs grows by one byte for every 128 pixels when coded, so it is
        // stored raw under a 0 byte. Equal size also means raw.
        if (coded.size() < pixels * 4) {
            out.push_back(1);
            PutU32(out, static_cast<std::uint32_t>(coded.size()));
            out.insert(out.end(), coded.begin(), coded.end());
        } else {
            out.push_back(0);
            PutU32(out, static_cast<std::uint32_t>(pixels * 4));
            for (std::uint32_t p : frame.Pixels)
                PutU32(out, p);
        }
    }
    for (std::int16_t s : content.Samples) {
        out.push_back(static_cast<std::uint8_t>(s));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return out;
}

} // namespace video
