/*
 * Keeps the pictures of numbered slots and moves them between system and video memory.
 * SetSlotImage is where Create and LoadImage store 32-bit pixels; Upload converts them to
 * m_DesiredFormat, and Widen turns a copy that is not ARGB back into ARGB for drawing. RasterView
 * uploads or widens only when needed. Writers lock one copy and then release it: ReleaseSurfacePtr
 * uploads the system pixels again, while UnlockVideoMemory only marks the widened sample stale.
 */
#include "engine/CKBitmapData.h"

#include "engine/CKContext.h"
#include "engine/CKPathManager.h"
#include "engine/CKRenderManager.h"

#include <algorithm>

// A negative slot means the current one. Null comes back when the index is past the end, which
// includes the current slot while there are no slots. The pointer lasts only until m_Slots is
// resized.
CKBitmapData::Slot *CKBitmapData::SlotAt(int slot) {
    if (slot < 0)
        slot = m_CurrentSlot;
    if (slot >= static_cast<int>(m_Slots.size()))
        return nullptr;
    return &m_Slots[static_cast<std::size_t>(slot)];
}

const CKBitmapData::Slot *CKBitmapData::SlotAt(int slot) const {
    return const_cast<CKBitmapData *>(this)->SlotAt(slot);
}

// Accepts 0 to 1024. Shrinking drops the slots past the end with their pictures; with slot 5
// current, a count of 3 makes slot 0 current.
bool CKBitmapData::SetSlotCount(int count) {
    if (count < 0 || count > 1024)
        return false;
    m_Slots.resize(static_cast<std::size_t>(count));
    if (m_CurrentSlot >= count)
        m_CurrentSlot = 0;
    return true;
}

bool CKBitmapData::SetCurrentSlot(int slot) {
    if (slot < 0 || slot >= GetSlotCount())
        return false;
    m_CurrentSlot = slot;
    return true;
}

// Unlike SlotAt, this refuses a negative slot. The list grows to reach the slot: slot 4 on a list
// of two leaves five slots, with 2 and 3 empty.
bool CKBitmapData::SetSlotImage(int slot, VxImage image) {
    if (slot < 0 || slot >= 1024 || image.IsEmpty() || image.width > kVxMaxImageSide ||
        image.height > kVxMaxImageSide)
        return false;
    if (slot >= GetSlotCount())
        m_Slots.resize(static_cast<std::size_t>(slot) + 1);
    Slot &s = m_Slots[static_cast<std::size_t>(slot)];
    // Read before the reset below, so that a picture which was in video memory goes back there
    // with the new pixels.
    const bool wasInVideo = s.inVideo;
    s.width = image.width;
    s.height = image.height;
    s.createdBits = 32;
    s.system = std::move(image);
    s.inVideo = false;
    s.video.clear();
    s.sample.clear();
    s.videoFormat = kVideoFormatUnknown;
    if (wasInVideo)
        Upload(s);
    return true;
}

bool CKBitmapData::Create(int width, int height, int bitsPerPixel, int slot) {
    if (width <= 0 || height <= 0 || width > kVxMaxImageSide || height > kVxMaxImageSide)
        return false;
    if (!SetSlotImage(slot, VxImage(width, height, 0)))
        return false;
    Slot &s = m_Slots[static_cast<std::size_t>(slot)];
    s.file.clear();
    // Has to follow SetSlotImage, which has just written 32 here.
    s.createdBits = bitsPerPixel;
    return true;
}

bool CKBitmapData::LoadImage(std::string_view fileName, int slot) {
    if (slot < 0 || slot >= 1024 || !m_BitmapContext)
        return false;
    CKPathManager *paths = m_BitmapContext->GetPathManager();
    if (!paths)
        return false;
    auto bytes = paths->ReadFile(fileName, CK_BITMAP_PATH);
    if (!bytes)
        return false;
    auto image = VxDecodeImage(*bytes);
    if (!image || !SetSlotImage(slot, std::move(*image)))
        return false;
    m_Slots[static_cast<std::size_t>(slot)].file.assign(fileName);
    return true;
}

bool CKBitmapData::ReloadSlot(int slot) {
    const Slot *s = SlotAt(slot);
    if (!s || s->file.empty())
        return false;
    // A copy, because LoadImage takes a view and rewrites the very slot this name lives in. A
    // negative slot is turned into the current index below, as LoadImage refuses negatives.
    const std::string file = s->file;
    // The picture comes back as it was: the owner's placement stays.
    return CKBitmapData::LoadImage(file, slot < 0 ? m_CurrentSlot : slot);
}

std::string CKBitmapData::GetSlotFileName(int slot) const {
    // A negative slot gives an empty name here, not the current slot's.
    const Slot *s = slot < 0 ? nullptr : SlotAt(slot);
    return s ? s->file : std::string();
}

int CKBitmapData::GetWidth() const {
    const Slot *s = SlotAt(-1);
    return s && s->width > 0 ? s->width : -1;
}

int CKBitmapData::GetHeight() const {
    const Slot *s = SlotAt(-1);
    return s && s->height > 0 ? s->height : -1;
}

// Writes through this pointer reach the video copy only at ReleaseSurfacePtr. The pointer must not
// be used after that call, which may drop the system copy under CKBITMAP_DISCARD.
std::uint8_t *CKBitmapData::LockSurfacePtr(int slot) {
    Slot *s = SlotAt(slot);
    if (!s || s->system.IsEmpty())
        return nullptr;
    return reinterpret_cast<std::uint8_t *>(s->system.pixels.data());
}

bool CKBitmapData::ReleaseSurfacePtr(int slot) {
    Slot *s = SlotAt(slot);
    if (!s)
        return false;
    if (s->inVideo && !s->system.IsEmpty())
        Upload(*s);
    return true;
}

bool CKBitmapData::GetImageDesc(VxImageDescEx &desc, int slot) const {
    desc = {};
    const Slot *s = SlotAt(slot);
    if (!s || s->width <= 0)
        return false;
    desc.width = s->width;
    desc.height = s->height;
    desc.bytesPerLine = s->width * 4;
    desc.bitsPerPixel = 32;
    desc.videoFormat = kVideoFormatArgb8888;
    return true;
}

int CKBitmapData::GetCreatedBitsPerPixel(int slot) const {
    const Slot *s = SlotAt(slot);
    return s && s->width > 0 ? s->createdBits : -1;
}

void CKBitmapData::SetDesiredVideoFormat(int format) {
    m_DesiredFormat = VxIsSupportedFormat(format) ? format : kVideoFormatArgb8888;
    for (Slot &s : m_Slots)
        if (s.inVideo && s.videoFormat != m_DesiredFormat && !s.system.IsEmpty())
            Upload(s);
}

int CKBitmapData::GetVideoPixelFormat(int slot) const {
    const Slot *s = SlotAt(slot);
    return s && s->inVideo ? s->videoFormat : kVideoFormatUnknown;
}

void CKBitmapData::Widen(Slot &s) {
    s.sampleStale = false;
    if (s.videoFormat == kVideoFormatArgb8888) {
        s.sample.clear();
        return;
    }
    s.sample.resize(static_cast<std::size_t>(s.width) * s.height);
    VxConvertToArgb8888(s.videoFormat, s.video.data(), s.sample.data(), s.sample.size());
}

bool CKBitmapData::Upload(Slot &s) {
    // A picture read again with another size is refused, because s.width and s.height are not
    // updated here.
    if (s.system.IsEmpty() && !s.file.empty() && m_BitmapContext) {
        // Let go earlier: read the file again.
        if (CKPathManager *paths = m_BitmapContext->GetPathManager())
            if (auto bytes = paths->ReadFile(s.file, CK_BITMAP_PATH))
                if (auto image = VxDecodeImage(*bytes);
                    image && image->width == s.width && image->height == s.height)
                    s.system = std::move(*image);
    }
    // With no pixels to convert, an existing video copy still counts as success and is left as it
    // is.
    if (s.system.IsEmpty())
        return s.inVideo;
    const std::size_t count = s.system.pixels.size();
    s.videoFormat = m_DesiredFormat;
    // Bytes are rounded up to whole 32-bit words: 3 pixels at 2 bytes give (6 + 3) / 4 = 2 words.
    s.video.resize((count * static_cast<std::size_t>(VxBytesPerPixel(s.videoFormat)) + 3) / 4);
    VxConvertFromArgb8888(s.videoFormat, s.system.pixels.data(), s.video.data(), count);
    Widen(s);
    // Set before MaybeDiscard, which acts only on a slot in video memory. The discard comes last
    // because the conversion reads the system pixels.
    s.inVideo = true;
    MaybeDiscard(s);
    return true;
}

void CKBitmapData::MaybeDiscard(Slot &s) {
    // Only a slot that can be read again from its file lets its copy go.
    if (m_SystemCaching == CKBITMAP_DISCARD && s.inVideo && !s.file.empty())
        s.system = VxImage();
}

bool CKBitmapData::SystemToVideoMemory(CKRenderContext *, bool) {
    bool any = false;
    // Upload stands before || so that it still runs for later slots once one has succeeded.
    for (Slot &s : m_Slots)
        if (s.width > 0)
            any = Upload(s) || any;
    return any;
}

bool CKBitmapData::FreeVideoMemory() {
    for (Slot &s : m_Slots) {
        s.inVideo = false;
        s.videoFormat = kVideoFormatUnknown;
        s.video.clear();
        s.video.shrink_to_fit();
        s.sample.clear();
        s.sample.shrink_to_fit();
    }
    return true;
}

bool CKBitmapData::IsInVideoMemory() const {
    const Slot *s = SlotAt(-1);
    return s && s->inVideo;
}

// Does not upload by itself, so it fails for a slot not in video memory. Writes made here stay out
// of the system copy, and a later Upload from that copy overwrites them.
bool CKBitmapData::LockVideoMemory(VxImageDescEx &desc, int slot) {
    desc = {};
    Slot *s = SlotAt(slot);
    if (!s || !s->inVideo || s->video.empty())
        return false;
    desc.width = s->width;
    desc.height = s->height;
    desc.bitsPerPixel = VxBytesPerPixel(s->videoFormat) * 8;
    desc.bytesPerLine = s->width * VxBytesPerPixel(s->videoFormat);
    desc.videoFormat = s->videoFormat;
    desc.image = reinterpret_cast<std::uint8_t *>(s->video.data());
    return true;
}

void CKBitmapData::UnlockVideoMemory(int slot) {
    // The sampled picture is widened when next drawn: a video frame written
    // and replaced before a draw is never widened.
    Slot *s = SlotAt(slot);
    if (s && s->inVideo)
        s->sampleStale = true;
}

void CKBitmapData::SetSystemCaching(int mode) {
    m_SystemCaching = mode;
    for (Slot &s : m_Slots)
        MaybeDiscard(s);
}

// Unlike MaybeDiscard, this asks for neither a video copy nor a file, so the caller must know that
// the pixels can be had elsewhere.
bool CKBitmapData::FreeSystemMemory(int slot) {
    Slot *s = SlotAt(slot);
    if (!s || s->system.pixels.empty())
        return false;
    s->system = VxImage();
    return true;
}

// The returned view points into the slot's own vectors, so it holds only until the next upload,
// FreeVideoMemory or change of the slot list.
VxRasterTexture CKBitmapData::RasterView() {
    Slot *s = SlotAt(-1);
    if (!s || s->width <= 0)
        return {};
    if (!s->inVideo && !Upload(*s))
        return {};
    if (s->sampleStale)
        Widen(*s);
    const std::vector<std::uint32_t> &pixels = s->videoFormat == kVideoFormatArgb8888 ? s->video : s->sample;
    if (pixels.empty())
        return {};
    return {pixels.data(), s->width, s->height};
}

bool CKBitmapData::HasAlpha() {
    const VxRasterTexture view = RasterView();
    if (!view.pixels)
        return false;
    const std::size_t n = static_cast<std::size_t>(view.width) * view.height;
    // Tests the picture as it is drawn, after conversion, and stops at the first pixel whose top
    // byte is not 0xFF: 0x80FFFFFF gives 0x80, hence true.
    for (std::size_t i = 0; i < n; ++i)
        if ((view.pixels[i] >> 24) != 0xFFu)
            return true;
    return false;
}

void CKBitmapData::SurfaceLimit(int &width, int &height) const {
    width = height = kVxMaxImageSide;
    const CKRenderManager *manager = m_BitmapContext ? m_BitmapContext->GetRenderManager() : nullptr;
    const VxDriverDesc *desc =
        manager ? manager->GetRenderDriverDescription(manager->GetCurrentDriver()) : nullptr;
    if (desc && desc->maxTextureWidth > 0 && desc->maxTextureHeight > 0) {
        width = desc->maxTextureWidth;
        height = desc->maxTextureHeight;
    }
}

int CKBitmapData::GetVideoSurfaceCount(int slot) const {
    const Slot *s = SlotAt(slot);
    if (!s || !s->inVideo || s->width <= 0)
        return 0;
    int w = 0, h = 0;
    SurfaceLimit(w, h);
    // Both divisions round up: 600 x 200 pixels with a limit of 256 give 855 / 256 = 3 columns and
    // 455 / 256 = 1 row, so 3 surfaces.
    return ((s->width + w - 1) / w) * ((s->height + h - 1) / h);
}

bool CKBitmapData::GetVideoSurfaceRect(int index, VxRect &rect, int slot) const {
    const Slot *s = SlotAt(slot);
    // This also covers a null s, as GetVideoSurfaceCount returns 0 for it.
    if (index < 0 || index >= GetVideoSurfaceCount(slot))
        return false;
    int w = 0, h = 0;
    SurfaceLimit(w, h);
    const int columns = (s->width + w - 1) / w;
    // For 600 x 200 pixels and a limit of 256, index 2 is column 2 of row 0: left is 512, and the
    // right edge is cut from 768 to 600.
    const int left = (index % columns) * w, top = (index / columns) * h;
    rect = VxRect(static_cast<float>(left), static_cast<float>(top),
                  static_cast<float>(std::min(left + w, s->width)),
                  static_cast<float>(std::min(top + h, s->height)));
    return true;
}

bool CKBitmapData::LockVideoSurface(int index, VxImageDescEx &desc, int slot) {
    VxRect rect;
    if (!GetVideoSurfaceRect(index, rect, slot) || !LockVideoMemory(desc, slot))
        return false;
    const int bytes = VxBytesPerPixel(desc.videoFormat);
    // Moves from the picture's first byte to the tile's: left 512 and top 0 at 2 bytes per pixel
    // is 1024 bytes on. bytesPerLine stays that of the whole picture, so adding it leads to the
    // tile's next row.
    desc.image +=
        static_cast<std::size_t>(rect.top) * desc.bytesPerLine + static_cast<std::size_t>(rect.left) * bytes;
    desc.width = static_cast<int>(rect.GetWidth());
    desc.height = static_cast<int>(rect.GetHeight());
    return true;
}

void CKBitmapData::UnlockVideoSurface(int, int slot) {
    UnlockVideoMemory(slot);
}
