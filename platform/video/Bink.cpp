/*
 * Plays videos held in handles that keep picture, sound track and clock together in one BinkVideo.
 * An open checks the bytes and fills that struct; playback then repeats BinkWait, BinkDoFrame, a
 * copy and BinkNextFrame. Decoding writes Pixels and marks ChangedLines, and by default the copy
 * converts only the marked lines. Waiting, lateness, pausing, seeking and the sound position all
 * derive from StartTick, so a change to it moves picture and sound together. The sound system and
 * the forced rate are globals read during an open, so they must be set before it.
 */
#include "video/Bink.h"

#include "engine/CKSound.h"
#include "engine/CKSoundManager.h"
#include "engine/VxPixelFormat.h"
#include "os/Clock.h"
#include "os/Files.h"
#include "video/StandardVideo.h"
#include "video/VideoFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A four-byte tag and nine little-endian 32-bit words: 4 + 9 * 4 = 40.
constexpr std::size_t kHeaderBytes = 40;
constexpr std::size_t kHeaderBytesV2 = 44; // version 2 adds a flags word
constexpr std::uint32_t kFileAlpha = 1;    // flags bit: the pixels' alpha is meaningful
// One byte for the kind of frame, then the payload size as a 32-bit word.
constexpr std::size_t kFrameRecordBytes = 5;
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;
constexpr std::uint8_t kFrameRaw = 0;
constexpr std::uint8_t kFrameRle = 1;

std::string g_Error;
std::uint32_t g_IOSize = 0;
BinkSoundOpenProc g_SoundOpen = nullptr;
std::uintptr_t g_SoundParam = 0;
// A rate of 0 means that none is forced.
std::uint32_t g_ForcedRate = 0;
std::uint32_t g_ForcedRateDiv = 1;

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

HBINK Fail(std::string_view message) {
    g_Error = message;
    return nullptr;
}

// Milliseconds from frame 1 to the start of frame n (1-based).
std::uint64_t FrameStartMs(const BinkVideo &bink, std::uint32_t frame) {
    return std::uint64_t{frame - 1} * 1000u * bink.FrameRateDiv / bink.FrameRate;
}

// Milliseconds on the video's clock, which stands still at PauseTick during a pause. The unsigned
// subtraction stays right when the tick counter wraps past zero between the two readings.
std::uint32_t Elapsed(const BinkVideo &bink) {
    const std::uint32_t now = bink.Paused ? bink.PauseTick : os::GetTickCount();
    return now - bink.StartTick;
}

// Pixels are stored as little-endian 32-bit words, which is how this
// platform keeps them in memory: whole runs are copied at once.
static_assert(std::endian::native == std::endian::little);

// Whether frame record `index` makes exactly one picture.
bool FrameIsWhole(const BinkVideo &bink, std::uint32_t index) {
    const std::span<const std::uint8_t> data(bink.Data);
    const std::size_t at = bink.FrameOffsets[index];
    const auto payload = data.subspan(at + kFrameRecordBytes, ReadU32(data, at + 1));
    const std::size_t pixels = std::size_t{bink.Width} * bink.Height;
    if (data[at] == kFrameRaw)
        return payload.size() == pixels * 4;
    if (data[at] != kFrameRle)
        return false;
    std::size_t in = 0, written = 0;
    while (in < payload.size()) {
        const std::uint8_t control = payload[in++];
        // The low seven bits hold the pixel count less one. 0x02 means three pixels stored in 12
        // bytes; 0x82 means one 4-byte pixel repeated three times.
        const std::size_t count = (control & 0x7Fu) + 1u;
        const std::size_t bytes = (control & 0x80u) ? 4 : count * 4;
        // written never exceeds pixels, so neither subtraction can wrap. A run may neither pass
        // the end of the picture nor read beyond the payload.
        if (count > pixels - written || payload.size() - in < bytes)
            return false;
        in += bytes;
        written += count;
    }
    // A payload that stops early is refused too, as is an empty one, since a video has at least
    // one pixel.
    return written == pixels;
}

// Writes a frame into the current picture, marking the lines that change.
class FrameWriter {
public:
    explicit FrameWriter(BinkVideo &bink) : m_Bink(bink) {}

    // Each stretch is written and compared in one pass: a line already
    // known to change is only written.
    void Copy(std::size_t at, const std::uint8_t *pixels, std::size_t count) {
        ForEachLine(at, count, [&](std::uint32_t *dest, std::size_t offset, std::size_t n, bool changed) {
            const std::uint8_t *from = pixels + offset * 4;
            if (changed) {
                std::memcpy(dest, from, n * 4);
                return true;
            }
            // Differences are gathered with XOR over the whole stretch instead of stopping at the
            // first one, because each pixel has to be written anyway.
            std::uint32_t differ = 0;
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t value;
                std::memcpy(&value, from + i * 4, 4);
                differ |= dest[i] ^ value;
                dest[i] = value;
            }
            return differ != 0;
        });
    }
    void Fill(std::size_t at, std::uint32_t value, std::size_t count) {
        ForEachLine(at, count, [&](std::uint32_t *dest, std::size_t, std::size_t n, bool changed) {
            if (changed) {
                std::fill_n(dest, n, value);
                return true;
            }
            std::uint32_t differ = 0;
            for (std::size_t i = 0; i < n; ++i) {
                differ |= dest[i] ^ value;
                dest[i] = value;
            }
            return differ != 0;
        });
    }

private:
    // The stretch split at line ends; write is told whether the line is
    // known to change already and returns whether it changed it.
    template <class Write> void ForEachLine(std::size_t at, std::size_t count, Write write) {
        const std::size_t width = m_Bink.Width;
        for (std::size_t done = 0; done < count;) {
            const std::size_t y = (at + done) / width;
            const std::size_t n = std::min(count - done, width - (at + done) % width);
            if (write(m_Bink.Pixels.data() + at + done, done, n, m_Bink.ChangedLines[y] != 0))
                m_Bink.ChangedLines[y] = 1;
            done += n;
        }
    }

    BinkVideo &m_Bink;
};

// Decodes a whole frame record (FrameIsWhole) over the current picture.
void DecodeFrame(BinkVideo &bink, std::uint32_t index) {
    const std::span<const std::uint8_t> data(bink.Data);
    const std::size_t at = bink.FrameOffsets[index];
    const auto payload = data.subspan(at + kFrameRecordBytes, ReadU32(data, at + 1));
    FrameWriter writer(bink);
    if (data[at] == kFrameRaw) {
        writer.Copy(0, payload.data(), payload.size() / 4);
        return;
    }
    std::size_t in = 0, written = 0;
    while (in < payload.size()) {
        const std::uint8_t control = payload[in++];
        const std::size_t count = (control & 0x7Fu) + 1u;
        if (control & 0x80u) {
            writer.Fill(written, ReadU32(payload, in), count);
            in += 4;
        } else {
            writer.Copy(written, payload.data() + in, count);
            in += count * 4;
        }
        written += count;
    }
}

// The engine's pixel format for a 16-bit surface type; 5-6-5 for any other.
int SixteenBitFormat(std::uint32_t type) {
    switch (type) {
    case BINKSURFACE5551:
        return kVideoFormatArgb1555;
    case BINKSURFACE4444:
        return kVideoFormatArgb4444;
    default:
        return kVideoFormatRgb565;
    }
}

// ---- The sound track through the engine's sound output ----

CKSoundManager *SoundOutputOf(const BinkVideo &bink) {
    return bink.SoundStream ? CKSoundManager::FromOutputHandle(bink.SoundOutput) : nullptr;
}

void OpenSoundStream(BinkVideo &bink) {
    // The parameter doubles as the output handle, which is an int; a larger value would be cut by
    // the cast below.
    if (!g_SoundOpen || bink.SoundRate == 0 || g_SoundParam > 0x7FFFFFFF)
        return;
    const int handle = static_cast<int>(g_SoundParam);
    CKSoundManager *output = CKSoundManager::FromOutputHandle(handle);
    if (!output)
        return;
    bink.SoundStream = output->CreateStreamBuffer(static_cast<int>(bink.SoundRate),
                                                  static_cast<int>(bink.SoundChannels), bink.Samples);
    bink.SoundOutput = handle;
}

// The track follows the video's clock: started with the first decoded frame,
// put back where the video is when it has drifted by more than a frame.
void SyncSoundStream(BinkVideo &bink) {
    CKSoundManager *output = SoundOutputOf(bink);
    if (!output || bink.Paused)
        return;
    const std::uint32_t blockAlign = bink.SoundChannels * 2;
    // Dividing before multiplying by blockAlign keeps the offset on a whole sample group. At 1500
    // ms, 22050 Hz and stereo this is 33075 * 4 = 132300 bytes.
    const std::uint64_t wanted = std::uint64_t{Elapsed(bink)} * bink.SoundRate / 1000 * blockAlign;
    // The drift allowed is one frame's worth of sound plus one sample group, so it stays above
    // zero even at very high frame rates. At 25 frames a second, 22050 Hz and stereo it is 882 * 4
    // + 4 = 3532 bytes.
    const std::uint64_t frameBytes =
        std::uint64_t{bink.SoundRate} * bink.FrameRateDiv / bink.FrameRate * blockAlign + blockAlign;
    std::uint32_t play = 0, write = 0;
    bink.SoundStream->GetCurrentPosition(&play, &write);
    const std::uint64_t drift = wanted > play ? wanted - play : play - wanted;
    if (!bink.SoundStream->IsPlaying() || drift > frameBytes) {
        // The track may be shorter than the picture; beyond its end there is no position to start
        // from.
        if (wanted >= bink.SoundStream->GetBufferBytes())
            return;
        bink.SoundStream->SetCurrentPosition(static_cast<std::uint32_t>(wanted));
        bink.SoundStream->Play();
    }
    output->SubmitNow();
}

void CloseSoundStream(BinkVideo &bink) {
    if (CKSoundManager *output = SoundOutputOf(bink)) {
        output->ReleaseSource(bink.SoundStream);
        output->SubmitNow();
    }
    // Cleared even when the output was not found, so later calls see a video without a stream.
    bink.SoundStream = nullptr;
}

// A line of pixels into 16-bit ones through the engine's vector loops; the
// destination need not be aligned.
void ConvertRow(const std::uint32_t *line, std::uint8_t *row, std::size_t width, int format) {
    // The vector loops take 16-bit pixels, so only a row at an even address can be written
    // directly. Others go through the aligned buffer in chunks: a width of 1200 is done as 512,
    // 512 and 176 pixels.
    if (reinterpret_cast<std::uintptr_t>(row) % alignof(std::uint16_t) == 0) {
        VxConvertFromArgb8888(format, line, row, width);
        return;
    }
    constexpr std::size_t kChunk = 512;
    alignas(32) std::uint16_t packed[kChunk];
    for (std::size_t done = 0; done < width; done += kChunk) {
        const std::size_t n = std::min(kChunk, width - done);
        VxConvertFromArgb8888(format, line + done, packed, n);
        std::memcpy(row + done * 2, packed, n * 2);
    }
}

} // namespace

int BinkOpenDirectSound(std::uintptr_t param) {
    return param <= 0x7FFFFFFF && CKSoundManager::FromOutputHandle(static_cast<int>(param)) != nullptr ? 1
                                                                                                       : 0;
}

int BinkSetSoundSystem(BinkSoundOpenProc open, std::uintptr_t param) {
    // The function is called once here to test the parameter. A refusal also drops the sound
    // system set before, so later opens are silent.
    if (!open || !open(param)) {
        g_SoundOpen = nullptr;
        g_SoundParam = 0;
        return 0;
    }
    g_SoundOpen = open;
    g_SoundParam = param;
    return 1;
}

void BinkSetFrameRate(std::uint32_t rate, std::uint32_t div) {
    g_ForcedRate = rate;
    g_ForcedRateDiv = div;
}

void BinkSetIOSize(std::uint32_t bytes) {
    g_IOSize = bytes;
}

std::uint32_t BinkGetIOSize() {
    return g_IOSize;
}

// The text belongs to the library and changes with later opens; a successful open leaves it empty.
const char *BinkGetError() {
    return g_Error.c_str();
}

HBINK BinkOpen(const std::filesystem::path &path, std::uint32_t flags) {
    auto bytes = os::ReadFileHead(path, kMaxFileBytes);
    if (!bytes)
        return Fail("file not found");
    return BinkOpenMemory(*bytes, flags);
}

namespace {

// A forced rate serves the next open only.
void TakeForcedRate(BinkVideo &bink, std::uint32_t flags) {
    if ((flags & BINKFRAMERATE) && g_ForcedRate != 0 && g_ForcedRateDiv != 0) {
        bink.FrameRate = g_ForcedRate;
        bink.FrameRateDiv = g_ForcedRateDiv;
    }
    // Clearing the rate alone is enough, since the test above needs both values to be non-zero.
    g_ForcedRate = 0;
}

// Last step of both kinds of open: the size, rates and samples must already be in place. Ownership
// passes to the caller, who gives it back through BinkClose.
HBINK FinishOpen(std::unique_ptr<BinkVideo> bink) {
    bink->Pixels.assign(std::size_t{bink->Width} * bink->Height, 0);
    // All lines start out marked, so the first copy fills the whole picture even where the first
    // frame matches the zeroed pixels.
    bink->ChangedLines.assign(bink->Height, 1);
    bink->HasSoundOutput = g_SoundOpen != nullptr && bink->SoundRate != 0;
    OpenSoundStream(*bink);
    // The clock starts after the allocations and the sound setup, so their time does not make the
    // first frames late.
    bink->StartTick = os::GetTickCount();
    g_Error.clear();
    return bink.release();
}

// Needs at least kHeaderBytes of input, which BinkOpenMemory has checked. Each failure returns
// before the handle is released, so the unique_ptr frees what was built so far.
HBINK OpenOwnFormat(std::span<const std::uint8_t> bytes, std::uint32_t flags) {
    const std::uint32_t version = ReadU32(bytes, 4);
    if (version != 1 && version != 2)
        return Fail("unknown video file version");
    const std::size_t headerBytes = version == 1 ? kHeaderBytes : kHeaderBytesV2;
    if (bytes.size() < headerBytes)
        return Fail("truncated header");
    const std::uint32_t fileFlags = version == 1 ? 0 : ReadU32(bytes, kHeaderBytes);
    auto bink = std::make_unique<BinkVideo>();
    bink->OpenFlags = (fileFlags & kFileAlpha) ? flags : flags & ~BINKALPHA;
    bink->Width = ReadU32(bytes, 8);
    bink->Height = ReadU32(bytes, 12);
    bink->Frames = ReadU32(bytes, 16);
    bink->FrameRate = ReadU32(bytes, 20);
    bink->FrameRateDiv = ReadU32(bytes, 24);
    bink->SoundRate = ReadU32(bytes, 28);
    bink->SoundChannels = ReadU32(bytes, 32);
    const std::uint32_t sampleCount = ReadU32(bytes, 36);
    if (bink->Width == 0 || bink->Height == 0 || bink->Width > video::kMaxVideoSide ||
        bink->Height > video::kMaxVideoSide ||
        std::uint64_t{bink->Width} * bink->Height > video::kMaxVideoPixels)
        return Fail("bad video size");
    if (bink->Frames == 0 || bink->Frames > video::kMaxVideoFrames)
        return Fail("bad frame count");
    if (bink->FrameRate == 0 || bink->FrameRateDiv == 0)
        return Fail("bad frame rate");
    // The sample count covers all channels together, so stereo needs an even number. A silent
    // video must have zeros in all three fields.
    if (bink->SoundRate == 0
            ? (bink->SoundChannels != 0 || sampleCount != 0)
            : (bink->SoundChannels < 1 || bink->SoundChannels > 2 || sampleCount % bink->SoundChannels != 0))
        return Fail("bad sound track");
    TakeForcedRate(*bink, flags);

    std::size_t at = headerBytes;
    // The frame count is only a claim at this point; the reserve is held to the number of records
    // that could fit in the bytes.
    bink->FrameOffsets.reserve(std::min<std::size_t>(bink->Frames, bytes.size() / kFrameRecordBytes));
    for (std::uint32_t i = 0; i < bink->Frames; ++i) {
        if (bytes.size() - at < kFrameRecordBytes)
            return Fail("truncated frame");
        const std::size_t size = ReadU32(bytes, at + 1);
        // at never passes the end of the bytes, so comparing what remains with the size cannot
        // overflow, as adding the size to at might.
        if (bytes[at] > kFrameRle || bytes.size() - at - kFrameRecordBytes < size)
            return Fail("bad frame record");
        bink->FrameOffsets.push_back(at);
        at += kFrameRecordBytes + size;
    }
    if ((bytes.size() - at) / 2 < sampleCount)
        return Fail("truncated sound track");
    bink->Samples.resize(sampleCount);
    for (std::uint32_t i = 0; i < sampleCount; ++i)
        bink->Samples[i] = static_cast<std::int16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
    at += std::size_t{sampleCount} * 2;

    // The offsets count from the start of the bytes, so the header is kept as well; anything after
    // the sound track is dropped. The copy lets the caller's buffer go once the open returns.
    bink->Data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return FinishOpen(std::move(bink));
}

HBINK OpenStandardFile(std::span<const std::uint8_t> bytes, std::uint32_t flags) {
    std::string error;
    std::shared_ptr<video::StandardVideo> media = video::OpenStandardVideo(bytes, error);
    if (!media)
        return Fail(error);
    auto bink = std::make_unique<BinkVideo>();
    bink->OpenFlags = media->HasAlpha() ? flags : flags & ~BINKALPHA;
    bink->Width = media->Width();
    bink->Height = media->Height();
    bink->Frames = media->Frames();
    bink->FrameRate = media->FrameRate();
    bink->FrameRateDiv = media->FrameRateDiv();
    bink->SoundRate = media->SoundRate();
    bink->SoundChannels = media->SoundChannels();
    bink->Samples = media->TakeSamples();
    TakeForcedRate(*bink, flags);
    bink->Media = std::move(media);
    return FinishOpen(std::move(bink));
}

} // namespace

// Our own files start with their tag; anything else is probed as a standard
// video file.
HBINK BinkOpenMemory(std::span<const std::uint8_t> bytes, std::uint32_t flags) {
    if (bytes.size() >= kHeaderBytes && std::memcmp(bytes.data(), "MVBK", 4) == 0)
        return OpenOwnFormat(bytes, flags);
    return OpenStandardFile(bytes, flags);
}

void BinkClose(HBINK bink) {
    if (bink)
        CloseSoundStream(*bink);
    delete bink;
}

void BinkSetVolume(HBINK bink, std::uint32_t track, std::int32_t volume) {
    if (!bink || track != 0)
        return;
    // Kept even without a sound output. With one, 16384 becomes a gain of 0.5.
    bink->Volume = std::clamp<std::int32_t>(volume, 0, 32768);
    if (CKSoundManager *output = SoundOutputOf(*bink)) {
        bink->SoundStream->SetVolume(CKGainToVolume(static_cast<float>(bink->Volume) / 32768.0f));
        output->SubmitNow();
    }
}

int BinkWait(HBINK bink) {
    if (!bink)
        return 0;
    if (bink->Paused)
        return 1;
    // At 25 frames a second frame 3 is due at 80 ms. Frame 1 is due at 0, so it never waits unless
    // the video is paused.
    return Elapsed(*bink) < FrameStartMs(*bink, bink->FrameNum) ? 1 : 0;
}

int BinkDoFrame(HBINK bink) {
    if (!bink)
        return 1;
    // Done before the early return below, so the sound is kept in step even when the frame is
    // already decoded.
    SyncSoundStream(*bink);
    // More than a whole frame behind: the copy may leave this one out.
    bink->LateFrame = !(bink->OpenFlags & BINKNOSKIP) && bink->FrameNum < bink->Frames &&
                      Elapsed(*bink) >= FrameStartMs(*bink, bink->FrameNum + 1);
    if (bink->DecodedFrame == bink->FrameNum)
        return 0;
    // Set before decoding, so a damaged frame is not tried again on the next call.
    bink->DecodedFrame = bink->FrameNum;
    const std::uint32_t *decoded = nullptr;
    if (bink->Media) {
        decoded = bink->Media->DecodeFrame(bink->FrameNum);
        if (!decoded)
            return 1;
    } else if (!FrameIsWhole(*bink, bink->FrameNum - 1)) {
        return 1;
    }
    if (bink->Copied) {
        std::fill(bink->ChangedLines.begin(), bink->ChangedLines.end(), 0);
        bink->Copied = false;
    }
    if (decoded)
        FrameWriter(*bink).Copy(0, reinterpret_cast<const std::uint8_t *>(decoded), bink->Pixels.size());
    else
        DecodeFrame(*bink, bink->FrameNum - 1);
    return 0;
}

void BinkNextFrame(HBINK bink) {
    if (!bink)
        return;
    if (bink->FrameNum < bink->Frames) {
        ++bink->FrameNum;
        return;
    }
    bink->FrameNum = 1;
    // Restarting the clock makes the elapsed time 0 for frame 1; the next BinkDoFrame then finds
    // the sound out of place and moves it back.
    bink->StartTick = bink->Paused ? bink->PauseTick : os::GetTickCount();
}

int BinkPause(HBINK bink, int pause) {
    if (!bink)
        return 0;
    const std::uint32_t now = os::GetTickCount();
    if (pause && !bink->Paused) {
        bink->PauseTick = now;
        bink->Paused = 1;
        if (CKSoundManager *output = SoundOutputOf(*bink)) {
            bink->SoundStream->Stop();
            output->SubmitNow();
        }
    } else if (!pause && bink->Paused) {
        // The start moves on by the length of the pause. Started at 1000, paused at 3000 and
        // resumed at 8000, it becomes 6000, and the elapsed time is still 2000.
        bink->StartTick += now - bink->PauseTick;
        // Must come before the sync, which does nothing while the video is paused.
        bink->Paused = 0;
        SyncSoundStream(*bink);
    }
    return static_cast<int>(bink->Paused);
}

void BinkGoto(HBINK bink, std::uint32_t frame, std::int32_t) {
    if (!bink || bink->Frames == 0)
        return;
    frame = std::clamp<std::uint32_t>(frame, 1, bink->Frames);
    bink->FrameNum = frame;
    const std::uint32_t now = bink->Paused ? bink->PauseTick : os::GetTickCount();
    // The start may wrap below zero; Elapsed undoes that. The picture and the sound follow at the
    // next BinkDoFrame.
    bink->StartTick = now - static_cast<std::uint32_t>(FrameStartMs(*bink, frame));
}

void BinkGetSummary(HBINK bink, BinkSummary *summary) {
    if (!summary)
        return;
    *summary = BinkSummary{};
    if (!bink)
        return;
    summary->Width = bink->Width;
    summary->Height = bink->Height;
    summary->TotalFrames = bink->Frames;
    summary->FrameRate = bink->FrameRate;
    summary->FrameRateDiv = bink->FrameRateDiv;
    summary->SoundRate = bink->SoundRate;
    summary->SoundChannels = bink->SoundChannels;
}

int BinkCopyToBuffer(HBINK bink, void *dest, std::int32_t destPitch, std::uint32_t destHeight,
                     std::uint32_t destX, std::uint32_t destY, std::uint32_t flags) {
    if (!bink)
        return 1;
    return BinkCopyToBufferRect(bink, dest, destPitch, destHeight, destX, destY, 0, 0, bink->Width,
                                bink->Height, flags);
}

int BinkCopyToBufferRect(HBINK bink, void *dest, std::int32_t destPitch, std::uint32_t destHeight,
                         std::uint32_t destX, std::uint32_t destY, std::uint32_t srcX, std::uint32_t srcY,
                         std::uint32_t srcW, std::uint32_t srcH, std::uint32_t flags) {
    if (!bink || !dest || destPitch <= 0)
        return 1;
    if (bink->LateFrame && !(flags & BINKNOSKIP)) {
        // Left out; the schedule then starts again from this frame, so the
        // frames after it of a video driven slower than its rate are not
        // left out for good.
        bink->StartTick = (bink->Paused ? bink->PauseTick : os::GetTickCount()) -
                          static_cast<std::uint32_t>(FrameStartMs(*bink, bink->FrameNum));
        return 1;
    }
    const std::uint32_t type = flags & BINKSURFACEMASK;
    const std::size_t bytesPerPixel = type == BINKSURFACE32A ? 4 : 2;
    const std::size_t pitch = static_cast<std::size_t>(destPitch);
    const std::size_t destColumns = pitch / bytesPerPixel;
    // Clip the rectangle to the frame, then to the buffer.
    const std::size_t width =
        std::min<std::size_t>({srcX < bink->Width ? std::min(srcW, bink->Width - srcX) : 0,
                               destX < destColumns ? destColumns - destX : 0});
    const std::size_t height =
        std::min<std::size_t>({srcY < bink->Height ? std::min(srcH, bink->Height - srcY) : 0,
                               destY < destHeight ? destHeight - destY : 0});
    const int sixteenBitFormat = SixteenBitFormat(type);
    auto *out = static_cast<std::uint8_t *>(dest);
    for (std::size_t j = 0; j < height; ++j) {
        const std::size_t sy = srcY + j;
        // An unmarked line is not written, so the buffer must still hold the previous copy. A new
        // or overwritten buffer needs BINKCOPYALL.
        if (!(flags & BINKCOPYALL) && !bink->ChangedLines[sy])
            continue;
        const std::uint32_t *line = bink->Pixels.data() + sy * bink->Width + srcX;
        std::uint8_t *row = out + (destY + j) * pitch + destX * bytesPerPixel;
        if (bytesPerPixel == 4)
            std::memcpy(row, line, width * 4);
        else
            ConvertRow(line, row, width, sixteenBitFormat);
    }
    // Tells the next decode to start a new set of marks. They stay until then, so a second copy of
    // this frame takes the same lines.
    bink->Copied = true;
    return 0;
}
