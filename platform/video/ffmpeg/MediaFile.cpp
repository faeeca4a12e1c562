/*
 * Opens a WebM or Ogg video from memory and gives out its pictures as 0xAARRGGBB pixels, one
 * requested frame at a time. MediaFile::Open runs a Demuxer just for the length of the call:
 * ReadAllPackets keeps the video packets and turns the sound into 16-bit samples through the
 * resampler. DecodeFrame later replays the kept packets through the video decoder, and NextFrame
 * and Convert fill the one pixel buffer. The decoder moves forward only, so m_NextPacket,
 * m_Draining and m_DecodedFrames describe its position and must change together, as Rewind does.
 */
#include "video/ffmpeg/MediaFile.h"

#include "video/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace video {

namespace {

// Containers and codecs we accept; anything else is refused at the probe.
constexpr const char *kFormats = "matroska,webm,ogg";
constexpr const char *kCodecs = "vp8,vp9,theora,vorbis,opus";
// The lists above work by name inside the probe; these ids are compared with the stream that was
// picked. A new codec has to be added to both.
constexpr AVCodecID kVideoCodecs[] = {AV_CODEC_ID_VP8, AV_CODEC_ID_VP9, AV_CODEC_ID_THEORA};
constexpr AVCodecID kSoundCodecs[] = {AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS};

constexpr int kReadBufferBytes = 64 * 1024;
// At most 64 Mi sample values (128 MB) of decoded sound: a small file of
// silence must not grow without bound.
constexpr std::size_t kMaxSampleValues = std::size_t{1} << 26;
// A track outside this range is resampled to the nearer end: 192000 Hz becomes 96000.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 96000;
// The same pixels on every machine, whatever the processor's instructions.
constexpr int kScaleFlags = SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT;
// Room after the picture for converters that write whole vectors.
constexpr std::size_t kPixelPadding = 16;

// A view of the caller's bytes, which must stay alive as long as the Demuxer. Both callbacks keep
// at within 0 to bytes.size(), so the remaining length cannot wrap below zero.
struct MemoryInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// FFmpeg's read callback: gives what is left, up to size, and moves on. The end must be reported
// as AVERROR_EOF, since a count of 0 does not mean the end to FFmpeg.
int ReadInput(void *opaque, std::uint8_t *buffer, int size) {
    auto &input = *static_cast<MemoryInput *>(opaque);
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(size, 0)), input.bytes.size() - input.at);
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, input.bytes.data() + input.at, count);
    input.at += count;
    return static_cast<int>(count);
}

std::int64_t SeekInput(void *opaque, std::int64_t offset, int whence) {
    auto &input = *static_cast<MemoryInput *>(opaque);
    const auto size = static_cast<std::int64_t>(input.bytes.size());
    // A question about the length, not a move: the position stays.
    if (whence & AVSEEK_SIZE)
        return size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(input.at);
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Checked before adding, so a huge offset cannot overflow. With 100 bytes and the position at
    // 40, a relative move may go from -40 to 60; landing on 100 is allowed, and the next read
    // reports the end.
    if (offset < -base || offset > size - base)
        return AVERROR(EINVAL);
    input.at = static_cast<std::size_t>(base + offset);
    return base + offset;
}

// A file may name others (playlists, references): none is ever opened.
int RefuseOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **) {
    return AVERROR(EPERM);
}

// The demuxer over bytes in memory.
class Demuxer {
public:
    // The format context goes first because it reads through m_Io. Closing it leaves a custom m_Io
    // alone, so that is freed here, and its buffer through m_Io->buffer, as FFmpeg may have
    // replaced the one Open allocated.
    ~Demuxer() {
        avformat_close_input(&m_Format);
        if (m_Io) {
            av_freep(&m_Io->buffer);
            avio_context_free(&m_Io);
        }
    }

    bool Open(std::span<const std::uint8_t> bytes) {
        m_Input.bytes = bytes;
        auto *buffer = static_cast<std::uint8_t *>(av_malloc(kReadBufferBytes));
        if (!buffer)
            return false;
        // Keeps the address of m_Input, so a Demuxer must not be copied or moved once opened. From
        // here on the buffer belongs to m_Io; just the failure below still has to free it
        // directly.
        m_Io = avio_alloc_context(buffer, kReadBufferBytes, 0, &m_Input, ReadInput, nullptr, SeekInput);
        if (!m_Io) {
            av_free(buffer);
            return false;
        }
        m_Format = avformat_alloc_context();
        if (!m_Format)
            return false;
        m_Format->pb = m_Io;
        m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Copies, because the format context frees these strings itself.
        m_Format->format_whitelist = av_strdup(kFormats);
        m_Format->codec_whitelist = av_strdup(kCodecs);
        m_Format->io_open = RefuseOpen;
        // Frees the context when it fails.
        if (avformat_open_input(&m_Format, "", nullptr, nullptr) < 0)
            return false;
        // Reads ahead to learn sizes and rates that the container does not state. The packets it
        // reads are kept and still come out of av_read_frame.
        return avformat_find_stream_info(m_Format, nullptr) >= 0;
    }

    AVFormatContext *Format() const { return m_Format; }

private:
    MemoryInput m_Input;
    AVIOContext *m_Io = nullptr;
    AVFormatContext *m_Format = nullptr;
};

template <std::size_t N> bool IsOneOf(AVCodecID id, const AVCodecID (&ids)[N]) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Both sides and the area are limited: 4096 x 1024 is exactly the largest area, while 4096 x 2048
// fails although each side is allowed.
bool SizeIsPlayable(int width, int height) {
    return width > 0 && height > 0 && static_cast<std::uint32_t>(width) <= kMaxVideoSide &&
           static_cast<std::uint32_t>(height) <= kMaxVideoSide &&
           std::uint64_t(width) * std::uint64_t(height) <= kMaxVideoPixels;
}

} // namespace

// A decoder with the one frame it decodes into. The destructor takes null for either, so Open can
// give up halfway.
struct MediaFile::Codec {
    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;

    ~Codec() {
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    // Copies the stream's parameters into a context of its own, which lets the decoder outlive the
    // Demuxer it was opened from. Null when there is no decoder or it refuses the parameters.
    static std::unique_ptr<Codec> Open(const AVStream &stream) {
        const AVCodec *decoder = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!decoder)
            return nullptr;
        auto codec = std::make_unique<Codec>();
        codec->context = avcodec_alloc_context3(decoder);
        codec->frame = av_frame_alloc();
        if (!codec->context || !codec->frame ||
            avcodec_parameters_to_context(codec->context, stream.codecpar) < 0)
            return nullptr;
        // One thread: frames come out as their packets go in, in step.
        codec->context->thread_count = 1;
        if (avcodec_open2(codec->context, decoder, nullptr) < 0)
            return nullptr;
        return codec;
    }
};

// Defined here rather than in the header because the unique_ptr members need the complete Codec.
MediaFile::MediaFile() = default;

// The kept packets are raw pointers owned by this object; the decoders free themselves through
// their unique_ptrs.
MediaFile::~MediaFile() {
    for (AVPacket *&packet : m_Packets)
        av_packet_free(&packet);
    sws_freeContext(m_Scaler);
    swr_free(&m_Resampler);
}

std::unique_ptr<MediaFile> MediaFile::Open(std::span<const std::uint8_t> bytes, std::string &error) {
    // Damaged files are outside input: the open reports them, the libraries don't.
    av_log_set_level(AV_LOG_QUIET);
    Demuxer demuxer;
    if (!demuxer.Open(bytes)) {
        error = "not a video file";
        return nullptr;
    }
    AVFormatContext *format = demuxer.Format();
    const int videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream < 0) {
        error = "no video stream";
        return nullptr;
    }
    const AVStream &video = *format->streams[videoStream];
    if (!IsOneOf(video.codecpar->codec_id, kVideoCodecs)) {
        error = "unsupported video codec";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<MediaFile> media(new MediaFile());
    media->m_Video = Codec::Open(video);
    if (!media->m_Video) {
        error = "video decoder refused the stream";
        return nullptr;
    }
    const AVCodecContext &videoContext = *media->m_Video->context;
    if (!SizeIsPlayable(videoContext.width, videoContext.height)) {
        error = "bad video size";
        return nullptr;
    }
    media->m_Width = static_cast<std::uint32_t>(videoContext.width);
    media->m_Height = static_cast<std::uint32_t>(videoContext.height);
    // The average rate is preferred; a container that gives none leaves a zero in it, and the
    // stream's base rate is tried instead. The fraction is kept as it is, for example 30000 over
    // 1001.
    AVRational rate = video.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = video.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        error = "bad frame rate";
        return nullptr;
    }
    media->m_FrameRate = static_cast<std::uint32_t>(rate.num);
    media->m_FrameRateDiv = static_cast<std::uint32_t>(rate.den);

    // The video stream is passed along so that sound belonging to it is preferred. Sound is
    // optional: an unlisted codec or a refusing decoder leaves the video silent instead of failing
    // the open.
    int soundStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
    if (soundStream >= 0 && IsOneOf(format->streams[soundStream]->codecpar->codec_id, kSoundCodecs))
        media->m_Audio = Codec::Open(*format->streams[soundStream]);
    // No packet has stream index -1, so DecodeSound is not called without a decoder.
    if (!media->m_Audio)
        soundStream = -1;

    if (!media->ReadAllPackets(format, videoStream, soundStream, error))
        return nullptr;
    // Must come before the first DecodeFrame, which writes into this buffer. The size stays fixed
    // from here on, whatever later pictures measure.
    media->m_Pixels.assign(std::size_t{media->m_Width} * media->m_Height + kPixelPadding, 0);
    // Proves that the video decodes, and also settles m_HasAlpha, which Convert takes from the
    // decoded picture. A first request for frame 1 then finds it ready.
    if (!media->DecodeFrame(1)) {
        error = "the first frame does not decode";
        return nullptr;
    }
    return media;
}

// Reads the file to its end in one pass, sorting packets by stream. A read error counts as the
// end, so a file cut short keeps what came before. The order afterwards matters: the sound decoder
// is drained, then the resampler flushed, and then the track is judged empty or not.
bool MediaFile::ReadAllPackets(AVFormatContext *format, int videoStream, int soundStream,
                               std::string &error) {
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        error = "out of memory";
        return false;
    }
    bool tooMany = false;
    while (!tooMany && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoStream && packet->size > 0) {
            // Exactly kMaxVideoFrames packets are accepted; one more sets the flag and ends the
            // loop.
            tooMany = m_Packets.size() >= kMaxVideoFrames;
            if (AVPacket *kept = tooMany ? nullptr : av_packet_alloc()) {
                // Moves the data without copying it and leaves packet blank, so the unref below
                // has nothing to release for it. The data is reference-counted and outlives the
                // demuxer.
                av_packet_move_ref(kept, packet);
                m_Packets.push_back(kept);
            }
        } else if (packet->stream_index == soundStream) {
            DecodeSound(packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A null packet makes the decoder give out the frames it still holds.
    if (m_Audio)
        DecodeSound(nullptr);
    m_Audio.reset();
    if (m_Resampler && !m_Samples.empty())
        FlushSound();
    // A track that gave no samples is reported like a file without sound.
    if (m_Samples.empty()) {
        m_SoundRate = 0;
        m_SoundChannels = 0;
    }
    if (tooMany || m_Packets.empty()) {
        error = "bad frame count";
        return false;
    }
    return true;
}

// Takes a packet, or null for the end, and appends each frame that comes out. A packet the decoder
// refuses is skipped and the track goes on. Emptying the decoder each time makes room for the next
// packet.
void MediaFile::DecodeSound(const AVPacket *packet) {
    AVCodecContext *context = m_Audio->context;
    AVFrame *frame = m_Audio->frame;
    if (avcodec_send_packet(context, packet) < 0)
        return;
    while (avcodec_receive_frame(context, frame) == 0) {
        AppendSamples(*frame);
        av_frame_unref(frame);
    }
}

// The track keeps the layout, format and rate of its first frame; frames
// that change them mid-stream are left out.
bool MediaFile::StartResampler(const AVFrame &frame) {
    const int channels = frame.ch_layout.nb_channels;
    if (channels <= 0 || frame.sample_rate <= 0 || frame.format < 0)
        return false;
    // Mono stays mono; anything wider is mixed to stereo, so six channels become two.
    m_SoundChannels = channels == 1 ? 1 : 2;
    m_SoundRate = static_cast<std::uint32_t>(std::clamp(frame.sample_rate, kMinSoundRate, kMaxSoundRate));
    AVChannelLayout in{};
    // Some streams give a channel count but no arrangement. The usual one for that count is
    // assumed, as the resampler needs to know which channel is which.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, channels);
    else if (av_channel_layout_copy(&in, &frame.ch_layout) < 0)
        return false;
    AVChannelLayout out{};
    av_channel_layout_default(&out, static_cast<int>(m_SoundChannels));
    const bool made =
        swr_alloc_set_opts2(&m_Resampler, &out, AV_SAMPLE_FMT_S16, static_cast<int>(m_SoundRate), &in,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) >= 0 &&
        swr_init(m_Resampler) >= 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Leaves m_Resampler null, which the other methods read as not started.
    if (!made)
        swr_free(&m_Resampler);
    m_InChannels = channels;
    m_InFormat = frame.format;
    m_InRate = frame.sample_rate;
    return made;
}

// Starts the resampler on the first frame. If that fails, m_SoundFailed drops the whole track, so
// later frames do not try again and begin the sound at a wrong point.
void MediaFile::AppendSamples(const AVFrame &frame) {
    if (m_SoundFailed)
        return;
    if (!m_Resampler && !StartResampler(frame)) {
        m_SoundFailed = true;
        return;
    }
    if (frame.ch_layout.nb_channels != m_InChannels || frame.format != m_InFormat ||
        frame.sample_rate != m_InRate)
        return;
    // An upper bound that includes samples the resampler still holds from earlier frames.
    const int room = swr_get_out_samples(m_Resampler, frame.nb_samples);
    ConvertSound(const_cast<const std::uint8_t **>(frame.extended_data), frame.nb_samples, room);
}

// Null input asks for the tail that a rate conversion keeps back.
void MediaFile::FlushSound() {
    ConvertSound(nullptr, 0, swr_get_out_samples(m_Resampler, 0));
}

// Grows m_Samples by the upper bound, converts into the new part and cuts it back to what was
// made. In stereo, a room of 1200 adds 2400 values, and 1024 samples made keep 2048 of them. A
// failed conversion restores the old length.
void MediaFile::ConvertSound(const std::uint8_t **in, int inSamples, int room) {
    const std::size_t before = m_Samples.size();
    // A block that would pass the limit is dropped whole. The size never exceeds kMaxSampleValues,
    // so the subtraction cannot wrap.
    if (room <= 0 || std::size_t(room) * m_SoundChannels > kMaxSampleValues - before)
        return;
    m_Samples.resize(before + std::size_t(room) * m_SoundChannels);
    // Taken after the resize, which may have moved the samples.
    auto *out = reinterpret_cast<std::uint8_t *>(m_Samples.data() + before);
    const int made = swr_convert(m_Resampler, &out, room, in, inSamples);
    m_Samples.resize(before + std::size_t(std::max(made, 0)) * m_SoundChannels);
}

// The result points into m_Pixels and is overwritten when another frame is converted, so callers
// must use or copy it before the next request.
const std::uint32_t *MediaFile::DecodeFrame(std::uint32_t frame) {
    if (frame == 0 || frame > Frames())
        return nullptr;
    // Both must match. If frame 5 was decoded but its conversion failed, m_DecodedFrames is 5
    // while m_PixelsHold is still 4, and asking for 5 starts again.
    if (frame == m_DecodedFrames && m_PixelsHold == frame)
        return m_Pixels.data();
    if (frame <= m_DecodedFrames)
        Rewind();
    // The frames between are decoded, since later ones build on them, but just the wanted one is
    // converted. Going from 1 to 5 decodes four frames and converts one.
    while (m_DecodedFrames < frame)
        if (!NextFrame(m_DecodedFrames + 1 == frame))
            return nullptr;
    return m_Pixels.data();
}

// The flush also ends the drained state; without it a decoder that was given the null packet would
// take no more. m_PixelsHold may stay, as DecodeFrame checks m_DecodedFrames beside it.
void MediaFile::Rewind() {
    avcodec_flush_buffers(m_Video->context);
    m_NextPacket = 0;
    m_Draining = false;
    m_DecodedFrames = 0;
}

// Brings out the next picture and, if convert is set, puts it into m_Pixels. Taking out is tried
// before putting in, so a packet is sent when the decoder has asked for one.
bool MediaFile::NextFrame(bool convert) {
    AVCodecContext *context = m_Video->context;
    AVFrame *frame = m_Video->frame;
    // Each turn takes a frame out or puts a packet in; a decoder that keeps
    // failing without either still ends within the packets.
    for (std::size_t turn = 0; turn <= 2 * m_Packets.size() + 2; ++turn) {
        const int received = avcodec_receive_frame(context, frame);
        if (received == 0) {
            // Counts pictures that came out, not packets that went in. It rises even when the
            // conversion fails, because the decoder has moved on.
            ++m_DecodedFrames;
            const bool converted = !convert || Convert(*frame);
            if (convert && converted)
                m_PixelsHold = m_DecodedFrames;
            av_frame_unref(frame);
            return converted;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            continue; // a damaged frame is lost
        if (m_NextPacket < m_Packets.size()) {
            // The decoder takes its own reference, so the packet is still there after a Rewind.
            // One it refuses counts as used, which keeps the loop moving forward.
            avcodec_send_packet(context, m_Packets[m_NextPacket++]);
        } else if (!m_Draining) {
            // Sent once per pass, to bring out the pictures the decoder holds back.
            avcodec_send_packet(context, nullptr);
            m_Draining = true;
        } else {
            return false;
        }
    }
    return false;
}

// The decoded picture into 0xAARRGGBB pixels of the video's size; a stream
// whose pictures change size mid-way is scaled back to it.
bool MediaFile::Convert(const AVFrame &frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0 || !frame.data[0])
        return false;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // Reuses the scaler while size and format stay the same, and otherwise frees it and makes a
    // new one. The result must go back into m_Scaler because the old pointer may be gone.
    m_Scaler = sws_getCachedContext(m_Scaler, frame.width, frame.height, format, static_cast<int>(m_Width),
                                    static_cast<int>(m_Height), AV_PIX_FMT_BGRA, kScaleFlags, nullptr,
                                    nullptr, nullptr);
    if (!m_Scaler)
        return false;
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    // Follows the picture converted last, so the answer of HasAlpha can change if the stream's
    // pixel format does.
    m_HasAlpha = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
    std::uint8_t *planes[4] = {reinterpret_cast<std::uint8_t *>(m_Pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(m_Width * 4), 0, 0, 0};
    // The scaler returns the number of lines written; fewer than the full height counts as a
    // failure.
    return sws_scale(m_Scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           static_cast<int>(m_Height);
}

} // namespace video

// The entry with an unmangled name. The caller owns the returned object and must delete it; null
// means failure. error may be null; otherwise it is always overwritten, with an empty text on
// success.
extern "C" __attribute__((visibility("default"))) video::StandardVideo *
MorvaneOpenStandardVideo(const std::uint8_t *bytes, std::size_t size, std::string *error) {
    static_assert(std::is_same_v<decltype(&MorvaneOpenStandardVideo), video::OpenStandardVideoEntry>);
    std::string reason;
    std::unique_ptr<video::MediaFile> media = video::MediaFile::Open({bytes, size}, reason);
    if (error)
        *error = reason;
    return media.release();
}
