#pragma once
// The video library as the game sees it: Bink-style calls over our own video
// file format (README.md beside this file). One handle is one open video with
// its current decoded frame; copies convert that frame into the caller's
// pixel format.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

class VxSoundBuffer;
namespace video {
class StandardVideo;
}

// Copy flags: the low four bits are the destination surface type.
constexpr std::uint32_t BINKSURFACE32A = 5;  // 32-bit 8-8-8-8 with alpha
constexpr std::uint32_t BINKSURFACE565 = 10; // 16-bit 5-6-5
constexpr std::uint32_t BINKSURFACE5551 = 8; // 16-bit 1-5-5-5 with alpha
constexpr std::uint32_t BINKSURFACE4444 = 7; // 16-bit 4-4-4-4 with alpha
constexpr std::uint32_t BINKSURFACEMASK = 0x0F;
constexpr std::uint32_t BINKCOPYALL = 0x80000000; // every pixel, not only the changed lines
constexpr std::uint32_t BINKNOSKIP = 0x00080000;  // copy even a frame that runs late

// Open flags.
constexpr std::uint32_t BINKFRAMERATE = 0x00001000; // use the rate given to BinkSetFrameRate
constexpr std::uint32_t BINKPRELOADALL = 0x00002000;
constexpr std::uint32_t BINKALPHA = 0x00100000; // kept only when the video has an alpha plane
constexpr std::uint32_t BINKFROMMEMORY = 0x04000000;

// One open video. The fields are read by callers; only the calls change them.
struct BinkVideo {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Frames = 0;    // frame count
    std::uint32_t FrameNum = 1;  // current frame, counted from 1
    std::uint32_t FrameRate = 0; // frames per FrameRateDiv seconds
    std::uint32_t FrameRateDiv = 1;
    std::uint32_t Paused = 0;
    std::uint32_t OpenFlags = 0; // the open's flags; BINKALPHA only with an alpha plane

    // Sound track (none when SoundRate is 0): 16-bit PCM, interleaved.
    std::uint32_t SoundRate = 0;
    std::uint32_t SoundChannels = 0;
    std::vector<std::int16_t> Samples;
    std::int32_t Volume = 32768; // track 0, 32768 = full
    bool HasSoundOutput = false; // a sound system was set when it opened
    // The track's buffer in the engine's sound output (of handle
    // SoundOutput), which plays it in step with the video's clock.
    int SoundOutput = 0;
    VxSoundBuffer *SoundStream = nullptr;

    // Inner state of the decoder.
    std::shared_ptr<video::StandardVideo> Media; // a standard video file, else our own format:
    std::vector<std::uint8_t> Data;              // the whole file
    std::vector<std::size_t> FrameOffsets;       // start of each frame record in Data
    std::vector<std::uint32_t> Pixels;           // decoded frame, 0xAARRGGBB
    std::vector<std::uint8_t> ChangedLines;      // lines that differ from the frame copied before
    std::uint32_t DecodedFrame = 0;              // frame that Pixels holds (0: none yet)
    bool LateFrame = false;                      // decoded while more than one frame behind
    bool Copied = false;                         // the decoded frame was copied at least once
    std::uint32_t StartTick = 0;                 // clock at frame 1, moved on by pauses
    std::uint32_t PauseTick = 0;
};
using HBINK = BinkVideo *;

struct BinkSummary {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t TotalFrames = 0;
    std::uint32_t FrameRate = 0;
    std::uint32_t FrameRateDiv = 1;
    std::uint32_t SoundRate = 0;
    std::uint32_t SoundChannels = 0;
};

// Sound system: an open function given to BinkSetSoundSystem with its
// parameter (the engine's sound output). Videos opened after the call play
// their track through it. BinkOpenDirectSound takes the handle the engine's
// sound manager publishes as "Morvane/DirectSound" (0 for an unknown one).
using BinkSoundOpenProc = int (*)(std::uintptr_t param);
int BinkOpenDirectSound(std::uintptr_t param);
int BinkSetSoundSystem(BinkSoundOpenProc open, std::uintptr_t param);

// Frame rate (frames per div seconds) that the next open plays at instead of
// the file's when its flags hold BINKFRAMERATE; a rate or divisor of 0 leaves
// the file's. Every open uses it up.
void BinkSetFrameRate(std::uint32_t rate, std::uint32_t div);

// Read-ahead size for the next opens; kept for callers that set it.
void BinkSetIOSize(std::uint32_t bytes);
std::uint32_t BinkGetIOSize();

// Opens a video file or a video held in memory; null with BinkGetError set
// when it is missing or not a valid video. Close with BinkClose.
HBINK BinkOpen(const std::filesystem::path &path, std::uint32_t flags);
HBINK BinkOpenMemory(std::span<const std::uint8_t> bytes, std::uint32_t flags);
void BinkClose(HBINK bink);
const char *BinkGetError();

// Volume of a track, 0 (silent) to 32768 (full); the sound output plays it
// at the engine's decibel law for that gain.
void BinkSetVolume(HBINK bink, std::uint32_t track, std::int32_t volume);

// Non-zero while the current frame is not due yet (by the process clock).
int BinkWait(HBINK bink);
// Decodes the current frame; non-zero when its data is damaged (the frame
// then keeps the previous picture).
int BinkDoFrame(HBINK bink);
// Moves on to the next frame; after the last one, back to the first.
void BinkNextFrame(HBINK bink);
// Pauses (non-zero) or resumes; returns the paused state.
int BinkPause(HBINK bink, int pause);
// Moves to a frame (counted from 1, held within the video) and sets the
// clock to that frame's start, paused or not; the flags are not used.
void BinkGoto(HBINK bink, std::uint32_t frame, std::int32_t flags);
void BinkGetSummary(HBINK bink, BinkSummary *summary);

// Copies the decoded frame into a buffer of destHeight lines of destPitch
// bytes, at (destX, destY), in the surface type of the flags; pixels that fall
// outside the buffer are left out. Returns non-zero when the frame is skipped
// (it was decoded late and the flags don't say BINKNOSKIP): nothing copied.
int BinkCopyToBuffer(HBINK bink, void *dest, std::int32_t destPitch, std::uint32_t destHeight,
                     std::uint32_t destX, std::uint32_t destY, std::uint32_t flags);
// The same for the frame rectangle (srcX, srcY, srcW, srcH) only: its pixel
// (srcX + i, srcY + j) goes to (destX + i, destY + j) of the buffer.
// Surface types other than the four above copy as 16-bit 5-6-5.
int BinkCopyToBufferRect(HBINK bink, void *dest, std::int32_t destPitch, std::uint32_t destHeight,
                         std::uint32_t destX, std::uint32_t destY, std::uint32_t srcX, std::uint32_t srcY,
                         std::uint32_t srcW, std::uint32_t srcH, std::uint32_t flags);
