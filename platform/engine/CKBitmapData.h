#pragma once
// The pictures of a texture or sprite: numbered slots, each a 32-bit ARGB
// picture in system memory and, once uploaded, a copy in the desired video
// format (the conversion truncates, so 16-bit formats show their banding when
// drawn). The renderer samples the video copy, uploading on first use.
//
// System caching: mode 0 keeps the system copy; mode 2 lets it go once the
// picture is in video memory, when the slot can be read again from its file.
// A slot whose system copy was let go cannot be locked until it is reloaded.

#include "engine/VxImage.h"
#include "engine/VxMath.h"
#include "engine/VxPixelFormat.h"
#include "engine/VxRasterizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKContext;
class CKRenderContext;

inline constexpr int CKBITMAP_PROCEDURAL = 0;
inline constexpr int CKBITMAP_DISCARD = 2;

// A locked surface: size, row pitch in bytes, bits per pixel, video format
// and the first byte.
struct VxImageDescEx {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    int bitsPerPixel = 0;
    int videoFormat = kVideoFormatUnknown;
    std::uint8_t *image = nullptr;
};

class CKBitmapData {
public:
    explicit CKBitmapData(CKContext *context) : m_BitmapContext(context) {}
    virtual ~CKBitmapData() = default;
    CKBitmapData(const CKBitmapData &) = delete;
    CKBitmapData &operator=(const CKBitmapData &) = delete;

    // An empty picture of the size in a slot (slots grow to reach it). Only 32
    // bits per pixel are kept. False for a size outside 1..kVxMaxImageSide.
    // Virtual, as the owner may follow its picture (a sprite takes its size)
    // whoever creates or loads it.
    virtual bool Create(int width, int height, int bitsPerPixel = 32, int slot = 0);
    // Reads a picture through the path manager (picture folders, big files)
    // into a slot and remembers the file name. False, slot unchanged, when the
    // file is missing or is not a picture.
    virtual bool LoadImage(std::string_view fileName, int slot = 0);
    // Reads the slot's file again (after its system copy was let go).
    bool ReloadSlot(int slot);
    // Puts a picture into a slot directly.
    bool SetSlotImage(int slot, VxImage image);

    int GetSlotCount() const { return static_cast<int>(m_Slots.size()); }
    bool SetSlotCount(int count);
    int GetCurrentSlot() const { return m_CurrentSlot; }
    bool SetCurrentSlot(int slot);
    // The file a slot was loaded from, "" when none.
    std::string GetSlotFileName(int slot) const;

    // Size of the current slot's picture; -1 when there is none.
    int GetWidth() const;
    int GetHeight() const;

    // The current (slot -1) or given slot's system pixels as ARGB words with
    // a pitch of width * 4 bytes; null when the slot has no system copy.
    std::uint8_t *LockSurfacePtr(int slot = -1);
    // Ends a lock; a slot in video memory is uploaded again.
    bool ReleaseSurfacePtr(int slot = -1);
    bool GetImageDesc(VxImageDescEx &desc, int slot = -1) const;
    // The colour depth Create was asked for (the pixels are kept at 32 bits
    // whatever it is); 32 for a picture read or put in; -1 without a picture.
    int GetCreatedBitsPerPixel(int slot = -1) const;

    int GetDesiredVideoFormat() const { return m_DesiredFormat; }
    // Unsupported formats are kept as 1 (32-bit ARGB). A picture already in
    // video memory is converted again.
    void SetDesiredVideoFormat(int format);
    // Format of the video copy; kVideoFormatUnknown when not uploaded.
    int GetVideoPixelFormat(int slot = -1) const;
    // Uploads every slot that has a system picture. False when none has.
    bool SystemToVideoMemory(CKRenderContext *renderContext = nullptr, bool clamping = false);
    bool FreeVideoMemory();
    bool IsInVideoMemory() const;
    // The video copy in its own format, for writing (video frames); the
    // sampled picture follows when next drawn.
    bool LockVideoMemory(VxImageDescEx &desc, int slot = -1);
    void UnlockVideoMemory(int slot = -1);

    // Video memory in surfaces: the picture cut into tiles no larger than the
    // render driver's largest texture, row by row from the top left. A locked
    // surface points into the slot's video copy with the whole picture's row
    // pitch. 0 surfaces while the slot is not in video memory.
    int GetVideoSurfaceCount(int slot = -1) const;
    bool GetVideoSurfaceRect(int index, VxRect &rect, int slot = -1) const;
    bool LockVideoSurface(int index, VxImageDescEx &desc, int slot = -1);
    void UnlockVideoSurface(int index, int slot = -1);

    int GetSystemCaching() const { return m_SystemCaching; }
    void SetSystemCaching(int mode);
    // Lets the slot's system copy go, whatever the caching mode; a picture in
    // video memory keeps drawing. ReloadSlot reads it back from its file.
    bool FreeSystemMemory(int slot = -1);

    // A transparent texture leaves the pixels of its colour key undrawn.
    bool IsTransparent() const { return m_Transparent; }
    void SetTransparent(bool transparent) { m_Transparent = transparent; }

    // What the rasteriser samples for the current slot; uploads first when
    // needed. Empty when there is no picture.
    VxRasterTexture RasterView();
    // True when any pixel of the current slot's picture is not fully opaque.
    bool HasAlpha();

protected:
    CKContext *m_BitmapContext;

private:
    struct Slot {
        std::string file;
        VxImage system; // empty when let go
        int width = 0, height = 0;
        int createdBits = 32;
        bool inVideo = false;
        int videoFormat = kVideoFormatUnknown;
        // In videoFormat, kept in 32-bit words (two pixels a word in the
        // 16-bit formats) so that an ARGB copy is sampled where it stands.
        std::vector<std::uint32_t> video;
        std::vector<std::uint32_t> sample; // a 16-bit video copy widened back to ARGB
        bool sampleStale = false;          // the video copy was written since
    };
    Slot *SlotAt(int slot);
    const Slot *SlotAt(int slot) const;
    bool Upload(Slot &s);
    void Widen(Slot &s);
    void MaybeDiscard(Slot &s);
    // Largest surface side the render driver takes.
    void SurfaceLimit(int &width, int &height) const;

    std::vector<Slot> m_Slots;
    int m_CurrentSlot = 0;
    int m_DesiredFormat = kVideoFormatArgb8888;
    int m_SystemCaching = CKBITMAP_PROCEDURAL;
    bool m_Transparent = false;
};
