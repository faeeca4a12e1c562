/*
 * Encodes pictures and 16-bit sound through FFmpeg's libraries into a WebM or Ogg file held in
 * memory. Encode checks the content, then takes each stream through the same steps: AddEncoder
 * makes it, a set-up function fills in its settings, StartStream opens it. The container's header
 * needs every stream opened first, so it follows, then the pictures, the sound and the trailer.
 * Both encoders push their packets through the one Muxer, which owns the output buffer. A failing
 * step returns an empty vector and leaves the clean-up to the destructors.
 */
#include "video/StandardVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace video {

namespace {

constexpr std::int64_t kVideoBitRate = 8'000'000;
// Vorbis's quality scale, -1 to 10.
constexpr int kVorbisQuality = 6;
// Theora's quality scale, 0 to 10.
constexpr int kTheoraQuality = 10;
constexpr int kSoundChunk = 1024;
constexpr int kScaleFlags = SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT;

// Owns the codec context but not the stream, which belongs to the muxer's format context and is
// freed with it. The destructor also covers an encoder that was set up halfway or not at all.
struct Encoder {
    AVCodecContext *context = nullptr;
    AVStream *stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// The output in memory, written once every packet is in.
class Muxer {
public:
    // A pb that is still set means Finish did not get to close the buffer. Closing it hands the
    // bytes over, and they must be freed here, before the format context that points to it goes.
    ~Muxer() {
        if (m_Format && m_Format->pb) {
            std::uint8_t *buffer = nullptr;
            avio_close_dyn_buf(m_Format->pb, &buffer);
            av_free(buffer);
        }
        avformat_free_context(m_Format);
    }

    bool Open(const char *container) {
        if (avformat_alloc_output_context2(&m_Format, nullptr, container, nullptr) < 0 || !m_Format)
            return false;
        // No random serial numbers or ids: the same content makes the same bytes.
        m_Format->flags |= AVFMT_FLAG_BITEXACT;
        return avio_open_dyn_buf(&m_Format->pb) >= 0;
    }

    // Finds the encoder by its library name, so an FFmpeg built without that library gives false
    // here. The codec's settings must be filled in between this call and StartStream.
    bool AddEncoder(Encoder &encoder, const char *name) {
        const AVCodec *codec = avcodec_find_encoder_by_name(name);
        encoder.context = codec ? avcodec_alloc_context3(codec) : nullptr;
        encoder.stream = encoder.context ? avformat_new_stream(m_Format, nullptr) : nullptr;
        if (!encoder.stream)
            return false;
        // One thread, so that the division of work cannot change the bytes.
        encoder.context->thread_count = 1;
        encoder.context->flags |= AV_CODEC_FLAG_BITEXACT;
        // Some containers keep the codec's headers once in the stream's description instead of in
        // the packets. The encoder has to know this before it is opened.
        if (m_Format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    // Opening comes before the copy into codecpar because the encoder makes its header data while
    // it opens, and the container's header is written from that copy.
    bool StartStream(Encoder &encoder) {
        if (avcodec_open2(encoder.context, encoder.context->codec, nullptr) < 0)
            return false;
        // A wish only: writing the container's header may replace it, which is why Encode converts
        // the times of each packet.
        encoder.stream->time_base = encoder.context->time_base;
        return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context) >= 0;
    }

    bool WriteHeader() { return avformat_write_header(m_Format, nullptr) >= 0; }

    // Sends a frame (null: the end) and writes what comes out.
    bool Encode(Encoder &encoder, const AVFrame *frame) {
        if (avcodec_send_frame(encoder.context, frame) < 0)
            return false;
        AVPacket *packet = av_packet_alloc();
        bool written = packet != nullptr;
        // One frame may give no packet or several, as encoders hold frames back. The loop ends
        // when the encoder has nothing more to give. The write takes over the packet's data and
        // leaves it blank, so one packet serves for the whole loop.
        while (written && avcodec_receive_packet(encoder.context, packet) == 0) {
            // From the encoder's units to the container's: with 1/30 s on one side and
            // milliseconds on the other, time 3 becomes 100.
            av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
            packet->stream_index = encoder.stream->index;
            written = av_interleaved_write_frame(m_Format, packet) >= 0;
        }
        av_packet_free(&packet);
        return written;
    }

    // Ends the file and hands out its bytes. The trailer comes first because it also writes the
    // packets still queued for interleaving. Call it once, after each encoder was given its null
    // frame.
    std::vector<std::uint8_t> Finish() {
        if (av_write_trailer(m_Format) < 0)
            return {};
        std::uint8_t *buffer = nullptr;
        const int size = avio_close_dyn_buf(m_Format->pb, &buffer);
        // Tells the destructor that the buffer is already closed.
        m_Format->pb = nullptr;
        std::vector<std::uint8_t> bytes(buffer, buffer + std::max(size, 0));
        av_free(buffer);
        return bytes;
    }

private:
    AVFormatContext *m_Format = nullptr;
};

// Fills in the picture settings, which must be in place before StartStream opens the encoder.
bool SetUpVideo(Encoder &encoder, const VideoContent &content, StandardFormat format) {
    AVCodecContext *context = encoder.context;
    context->width = static_cast<int>(content.Width);
    context->height = static_cast<int>(content.Height);
    // One tick is one frame, so a frame's index is its time. A rate of 30000/1001 gives ticks of
    // 1001/30000 s.
    context->time_base = {static_cast<int>(content.FrameRateDiv), static_cast<int>(content.FrameRate)};
    context->framerate = {static_cast<int>(content.FrameRate), static_cast<int>(content.FrameRateDiv)};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = kVideoBitRate;
    if (format == StandardFormat::OggTheora) {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        // With the QSCALE flag the encoder goes by quality, which FFmpeg expects in its lambda
        // units, hence the factor.
        context->global_quality = FF_QP2LAMBDA * kTheoraQuality;
    } else {
        // Near-lossless: test patterns keep their colours.
        av_opt_set_int(context->priv_data, "crf", 4, 0);
        av_opt_set_int(context->priv_data, "qmin", 0, 0);
    }
    return true;
}

// Converts each picture to YUV 4:2:0 at the same size and encodes it, reusing one frame and one
// scaler. The target format has no alpha plane, so alpha is lost here. Both objects are freed on
// the common way out, whether or not a step failed.
bool EncodePictures(Muxer &muxer, Encoder &encoder, const VideoContent &content) {
    const int width = static_cast<int>(content.Width), height = static_cast<int>(content.Height);
    // BGRA names the order of bytes in memory, which is how 0xAARRGGBB lies on a little-endian
    // machine.
    SwsContext *scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                                        kScaleFlags, nullptr, nullptr, nullptr);
    AVFrame *frame = av_frame_alloc();
    bool encoded = scaler && frame;
    if (encoded) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        encoded = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (std::size_t i = 0; encoded && i < content.Frames.size(); ++i) {
        // The encoder may still hold a reference to the previous picture's buffer. Writing into it
        // directly would change a picture that is waiting to be encoded; this call gives the frame
        // a buffer of its own when needed.
        encoded = av_frame_make_writable(frame) >= 0;
        const auto *pixels = reinterpret_cast<const std::uint8_t *>(content.Frames[i].Pixels.data());
        const std::uint8_t *const source[4] = {pixels, nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        encoded =
            encoded && sws_scale(scaler, source, strides, 0, height, frame->data, frame->linesize) == height;
        frame->pts = static_cast<std::int64_t>(i);
        encoded = encoded && muxer.Encode(encoder, frame);
    }
    av_frame_free(&frame);
    sws_freeContext(scaler);
    // The null frame brings out the packets the encoder still holds; without it the last pictures
    // could be missing.
    return encoded && muxer.Encode(encoder, nullptr);
}

bool SetUpSound(Encoder &encoder, const VideoContent &content) {
    AVCodecContext *context = encoder.context;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = static_cast<int>(content.SoundRate);
    // Time is counted in samples per channel, matching the pts that EncodeSound sets.
    context->time_base = {1, static_cast<int>(content.SoundRate)};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * kVorbisQuality;
    av_channel_layout_default(&context->ch_layout, static_cast<int>(content.SoundChannels));
    return true;
}

bool EncodeSound(Muxer &muxer, Encoder &encoder, const VideoContent &content) {
    AVCodecContext *context = encoder.context;
    const int channels = static_cast<int>(content.SoundChannels);
    // The encoder sets frame_size when it is opened; 0 means that it takes blocks of any length.
    const int chunk = context->frame_size > 0 ? context->frame_size : kSoundChunk;
    const std::size_t total = content.Samples.size() / content.SoundChannels;
    AVFrame *frame = av_frame_alloc();
    bool encoded = frame != nullptr;
    // The last block may be shorter: 2500 samples in chunks of 1024 go as 1024, 1024 and 452, at
    // times 0, 1024 and 2048.
    for (std::size_t start = 0; encoded && start < total; start += static_cast<std::size_t>(chunk)) {
        const int count =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), total - start));
        // Drops the previous block's buffer, which the encoder may still be using, and resets the
        // frame's fields. Format, rate, count and layout must therefore be set again each turn
        // before a new buffer is asked for.
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = context->sample_rate;
        frame->nb_samples = count;
        encoded = av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) >= 0 &&
                  av_frame_get_buffer(frame, 0) >= 0;
        for (int c = 0; encoded && c < channels; ++c) {
            // Splits the interleaved samples into one plane per channel, scaled to -1 up to just
            // under 1. In stereo, sample 2 of channel 1 in the block starting at 1024 is value
            // (1024 + 2) * 2 + 1 = 2053; a stored 16384 becomes 0.5.
            auto *plane = reinterpret_cast<float *>(frame->extended_data[c]);
            for (int i = 0; i < count; ++i)
                plane[i] = static_cast<float>(
                               content.Samples[(start + static_cast<std::size_t>(i)) * content.SoundChannels +
                                               static_cast<std::size_t>(c)]) /
                           32768.0f;
        }
        frame->pts = static_cast<std::int64_t>(start);
        encoded = encoded && muxer.Encode(encoder, frame);
    }
    av_frame_free(&frame);
    return encoded && muxer.Encode(encoder, nullptr);
}

// Rates are also held to 0x7FFFFFFF, because FFmpeg's fractions and sample rates are signed ints
// and a larger value would turn negative in the casts.
bool ContentIsEncodable(const VideoContent &content) {
    if (content.Width == 0 || content.Height == 0 || content.Width > kMaxVideoSide ||
        content.Height > kMaxVideoSide || std::uint64_t{content.Width} * content.Height > kMaxVideoPixels ||
        content.Frames.empty() || content.Frames.size() > kMaxVideoFrames || content.FrameRate == 0 ||
        content.FrameRateDiv == 0 || content.FrameRate > 0x7FFFFFFF || content.FrameRateDiv > 0x7FFFFFFF)
        return false;
    // The scaler gets a bare pointer and reads Width x Height pixels from it, so a shorter vector
    // would be read past its end.
    for (const VideoFrame &frame : content.Frames)
        if (frame.Pixels.size() != std::size_t{content.Width} * content.Height)
            return false;
    // Without a rate the channels and samples are ignored, since Encode adds no sound stream then.
    // EncodeVideo is stricter and refuses such content.
    if (content.SoundRate == 0)
        return true;
    return content.SoundRate <= 0x7FFFFFFF && (content.SoundChannels == 1 || content.SoundChannels == 2) &&
           content.Samples.size() % content.SoundChannels == 0;
}

} // namespace

std::vector<std::uint8_t> Encode(const VideoContent &content, StandardFormat format) {
    // A refusal shows as the empty result.
    av_log_set_level(AV_LOG_QUIET);
    if (!ContentIsEncodable(content))
        return {};
    const bool theora = format == StandardFormat::OggTheora;
    Muxer muxer;
    if (!muxer.Open(theora ? "ogg" : "webm"))
        return {};
    Encoder pictures, sound;
    if (!muxer.AddEncoder(pictures, theora ? "libtheora" : "libvpx") ||
        !SetUpVideo(pictures, content, format) || !muxer.StartStream(pictures))
        return {};
    // A track with a rate but no samples gets no stream.
    const bool hasSound = content.SoundRate != 0 && !content.Samples.empty();
    if (hasSound &&
        (!muxer.AddEncoder(sound, "libvorbis") || !SetUpSound(sound, content) || !muxer.StartStream(sound)))
        return {};
    if (!muxer.WriteHeader() || !EncodePictures(muxer, pictures, content) ||
        (hasSound && !EncodeSound(muxer, sound, content)))
        return {};
    return muxer.Finish();
}

} // namespace video

// The entry with an unmangled name, for callers that look it up at run time. The format comes as a
// plain int and is checked before the cast. Bad arguments leave bytes untouched; a failed encoding
// leaves it empty and gives false.
extern "C" __attribute__((visibility("default"))) bool
MorvaneEncodeStandardVideo(const video::VideoContent *content, int format, std::vector<std::uint8_t> *bytes) {
    // A C name carries no parameter types, so a signature that drifts from the type callers use
    // has to be caught here.
    static_assert(std::is_same_v<decltype(&MorvaneEncodeStandardVideo), video::EncodeStandardVideoEntry>);
    if (!content || !bytes ||
        (format != static_cast<int>(video::StandardFormat::WebmVp8) &&
         format != static_cast<int>(video::StandardFormat::OggTheora)))
        return false;
    *bytes = video::Encode(*content, static_cast<video::StandardFormat>(format));
    return !bytes->empty();
}
