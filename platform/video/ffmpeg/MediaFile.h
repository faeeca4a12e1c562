#pragma once
// Standard video files (VP8 or VP9 in WebM, Theora in Ogg, with a Vorbis or
// Opus track) read through FFmpeg's libraries, for the Bink-style calls. The
// file is taken from memory and recognised by its content. Opening reads every
// packet once: the video's packets are kept for decoding frame by frame, the
// sound track is decoded whole into 16-bit samples.

#include "video/StandardVideo.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace video {

class MediaFile final : public StandardVideo {
public:
    // Null, with the reason in error, when the bytes are not a playable video
    // of the kinds above, break the size limits, or their first frame does
    // not decode.
    static std::unique_ptr<MediaFile> Open(std::span<const std::uint8_t> bytes, std::string &error);
    ~MediaFile() override;
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;

    std::uint32_t Width() const override { return m_Width; }
    std::uint32_t Height() const override { return m_Height; }
    std::uint32_t Frames() const override { return static_cast<std::uint32_t>(m_Packets.size()); }
    std::uint32_t FrameRate() const override { return m_FrameRate; }
    std::uint32_t FrameRateDiv() const override { return m_FrameRateDiv; }
    bool HasAlpha() const override { return m_HasAlpha; }
    std::uint32_t SoundRate() const override { return m_SoundRate; }
    std::uint32_t SoundChannels() const override { return m_SoundChannels; }
    std::vector<std::int16_t> TakeSamples() override { return std::move(m_Samples); }

    // Frame `frame` (counted from 1) as Width x Height pixels 0xAARRGGBB, line
    // by line; null when it cannot be decoded. Frames are decoded in order:
    // asking for an earlier one starts again from the first.
    const std::uint32_t *DecodeFrame(std::uint32_t frame) override;

    struct Codec;

private:
    MediaFile();
    bool ReadAllPackets(AVFormatContext *format, int videoStream, int soundStream, std::string &error);
    void DecodeSound(const AVPacket *packet);
    bool StartResampler(const AVFrame &frame);
    void AppendSamples(const AVFrame &frame);
    void FlushSound();
    void ConvertSound(const std::uint8_t **in, int inSamples, int room);
    bool NextFrame(bool convert);
    bool Convert(const AVFrame &frame);
    void Rewind();

    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_FrameRate = 0;
    std::uint32_t m_FrameRateDiv = 1;
    bool m_HasAlpha = false;
    std::uint32_t m_SoundRate = 0;
    std::uint32_t m_SoundChannels = 0;
    std::vector<std::int16_t> m_Samples;
    bool m_SoundFailed = false;
    int m_InChannels = 0;
    int m_InFormat = -1;
    int m_InRate = 0;

    std::vector<AVPacket *> m_Packets;
    std::unique_ptr<Codec> m_Video;
    std::unique_ptr<Codec> m_Audio;
    SwsContext *m_Scaler = nullptr;
    SwrContext *m_Resampler = nullptr;
    std::size_t m_NextPacket = 0;
    bool m_Draining = false;
    std::uint32_t m_DecodedFrames = 0;
    std::uint32_t m_PixelsHold = 0; // the frame m_Pixels holds, 0 for none
    std::vector<std::uint32_t> m_Pixels;
};

} // namespace video
