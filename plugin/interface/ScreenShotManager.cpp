/*
 * Saves the back buffer either to the next numbered file or to memory. For a file, the folder is
 * checked, the names in it are scanned for the greatest number, and the render context writes to
 * the resulting path. For memory, the pixels are copied into a buffer that the manager owns until
 * it is released by its address. The extension changes only in GetImageFormat, so that must be
 * called after SetImageFormat and before the next path is computed.
 */
#include "plugin/interface/ScreenShotManager.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"
#include "os/Paths.h"
#include "os/Text.h"
#include "plugin/core/Globals.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

CScreenShotManager g_ScreenShotManager;

namespace {

constexpr std::string_view kPrefix = "ScreenShot";
// Nine digits at most: the next number still fits an int.
constexpr std::size_t kLongestNumber = 9;

// The number of a name "ScreenShot" + digits, alone or before a '.'; -1 for
// any other name.
int ScreenShotNumber(std::string_view name) {
    if (name.size() <= kPrefix.size() || !os::EqualsNoCase(name.substr(0, kPrefix.size()), kPrefix))
        return -1;
    // For "screenshot00012.jpg" the rest is "00012.jpg", the digit run is 5 long and ends at the
    // dot, and the result is 12. "ScreenShot12a.jpg" stops at the a and gives -1.
    std::string_view rest = name.substr(kPrefix.size());
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::size_t length = digits == std::string_view::npos ? rest.size() : digits;
    if (length == 0 || length > kLongestNumber || (length < rest.size() && rest[length] != '.'))
        return -1;
    int number = 0;
    for (std::size_t i = 0; i < length; ++i)
        number = number * 10 + (rest[i] - '0');
    return number;
}

CKRenderContext *PlayerRenderContext() {
    return g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr;
}

} // namespace

int NextScreenShotNumber(const std::vector<std::string> &names) {
    // Starting at -1 makes an empty folder give 0. Gaps are not filled: numbers 3 and 7 give 8.
    int greatest = -1;
    for (const std::string &name : names)
        greatest = std::max(greatest, ScreenShotNumber(name));
    return greatest + 1;
}

CScreenShotManager::CScreenShotManager() {
    // Without this the extension would stay empty until someone asked for it; the default format
    // gives ".JPG".
    GetImageFormat();
}

CScreenShotManager::~CScreenShotManager() {
    // This only reports. The buffers left over are freed with the vector, and pointers handed out
    // for them end there.
    for (std::size_t i = 0; i < m_ImageBuffers.size(); ++i)
        if (m_ImageBuffers[i])
            DebugLog(
                "CScreenShotManager::ClearImageBuffer() : Warning Reminder Image Data for Index : %i \n ",
                static_cast<int>(i));
}

void CScreenShotManager::GetImageFormat() {
    static constexpr const char *kExtensions[] = {".BMP", ".GIF", ".JPG", ".PNG", ".TGA"};
    // The format is the index into the table, so the table must keep the order of EImageFormat. A
    // value out of range leaves the old extension in place.
    if (m_Format < kImageFormatBmp || m_Format > kImageFormatTga) {
        Assert("CScreenShotManager::GetImageFormat : Invalid image format");
        return;
    }
    m_Extension = kExtensions[m_Format];
}

bool CScreenShotManager::VerifyDirectory() {
    std::error_code ec;
    const fs::path folder = os::ResolvePath(kScreenShotFolder);
    if (fs::is_directory(folder, ec))
        return true;
    // Makes one level only, so the parent folder must exist.
    if (!fs::create_directory(folder, ec) || ec) {
        DebugLog("CScreenShotManager::VerifyDirectory : Creation of folder '%s' failed .\n",
                 kScreenShotFolder);
        return false;
    }
    return true;
}

const std::string &CScreenShotManager::ComputeNextPath() {
    char pattern[64];
    // The folder's name is also the start of the file names. It must match kPrefix, or the scan
    // would count no file and numbering would begin at 0 each time.
    std::snprintf(pattern, sizeof pattern, "%s\\%s*.*", kScreenShotFolder, kScreenShotFolder);
    std::error_code ec;
    const fs::path base = fs::current_path(ec);
    std::vector<std::string> names;
    for (const fs::path &file : os::FindFiles(pattern, base))
        names.push_back(file.filename().string());
    char path[64];
    for (int number = NextScreenShotNumber(names);; ++number) {
        // Pads to five digits and grows beyond them: 7 gives ScreenShot\ScreenShot00007.JPG.
        std::snprintf(path, sizeof path, "%s\\%s%.5i%s", kScreenShotFolder, kScreenShotFolder, number,
                      m_Extension.c_str());
        // Catches a file that the scan did not count. If the check itself fails, exists returns
        // false and the path is taken as free.
        if (!fs::exists(os::ResolvePath(path, base), ec))
            break;
    }
    m_NextPath = path;
    return m_NextPath;
}

bool CScreenShotManager::TakeScreenShotToFile(const VxRect *rect) {
    if (!VerifyDirectory())
        return false;
    ComputeNextPath();
    CKRenderContext *render = PlayerRenderContext();
    if (!render) {
        Assert(" CScreenShotManager::TakeScreenShotToFile : Invalid Player Render Context !");
        return false;
    }
    const CKERROR error = render->DumpToFile(os::ResolvePath(m_NextPath), rect, VXBUFFER_BACKBUFFER);
    if (error != CK_OK) {
        DebugLog("CScreenShotManager::TakeScreenShotToFile : ScreenShot Failed : %s \n",
                 CKErrorToString(error));
        return false;
    }
    return true;
}

int CScreenShotManager::TakeScreenShot(const VxRect *rect, VxImageDescEx &desc) {
    CKRenderContext *render = PlayerRenderContext();
    if (!render) {
        Assert(" CScreenShotManager::TakeScreenShot : Invalid Player Render Context !");
        return 0;
    }
    std::vector<std::uint32_t> pixels;
    // This first dump, of the whole screen, gives the size to allocate, enough for a part of it
    // too.
    const int size = render->DumpToMemory(nullptr, VXBUFFER_BACKBUFFER, pixels);
    if (size == 0)
        return 0;
    auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    int width = 0, height = 0;
    const int filled = render->DumpToMemory(rect, VXBUFFER_BACKBUFFER, pixels, &width, &height);
    // The smaller size bounds the copy. The function still returns the full-screen size: an 800 by
    // 600 screen gives 1920000 even if a 100 by 50 rect fills only 20000 bytes, so the image's
    // extent is bytesPerLine times height.
    std::memcpy(buffer.get(), pixels.data(), static_cast<std::size_t>(std::min(filled, size)));
    desc.width = width;
    desc.height = height;
    desc.bitsPerPixel = 32;
    desc.videoFormat = kVideoFormatArgb8888;
    desc.bytesPerLine = width * 4;
    // The address stays valid when the vector grows, since only the owning pointers move and not
    // the pixels.
    desc.image = buffer.get();
    m_ImageBuffers.push_back(std::move(buffer));
    ++m_BufferCount;
    return size;
}

bool CScreenShotManager::ReleaseScreenShot(const std::uint8_t *image) {
    // Released slots hold null, so without the test of image a null argument would match one and
    // report success. Releasing the same address twice gives false, unless a later capture got
    // that address again.
    for (std::unique_ptr<std::uint8_t[]> &buffer : m_ImageBuffers)
        if (image && buffer.get() == image) {
            buffer.reset();
            return true;
        }
    return false;
}
