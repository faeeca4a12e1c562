#pragma once
// Screenshots of the game screen, numbered files in the "ScreenShot" folder
// of the working folder.

#include "engine/CKBitmapData.h"
#include "engine/VxMath.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

enum EImageFormat : int {
    kImageFormatBmp = 0,
    kImageFormatGif = 1,
    kImageFormatJpg = 2,
    kImageFormatPng = 3,
    kImageFormatTga = 4,
};

inline constexpr const char *kScreenShotFolder = "ScreenShot";

// The number of the next screenshot among the names of the folder: one past
// the greatest of the names "ScreenShot" + digits (+ an extension), in any
// case; 0 when there is none. Other names, and digit runs too long to be one
// of ours, do not count.
int NextScreenShotNumber(const std::vector<std::string> &names);

class CScreenShotManager {
public:
    CScreenShotManager();
    virtual ~CScreenShotManager();
    CScreenShotManager(const CScreenShotManager &) = delete;
    CScreenShotManager &operator=(const CScreenShotManager &) = delete;

    // Captures the back buffer (whole screen when rect is null) into a buffer
    // that the manager keeps until ReleaseScreenShot; desc describes it. The
    // buffer's size in bytes, 0 when there is nothing to capture.
    virtual int TakeScreenShot(const VxRect *rect, VxImageDescEx &desc);
    // Writes the next numbered file; true on success.
    virtual bool TakeScreenShotToFile(const VxRect *rect);

    // Frees a buffer that TakeScreenShot handed out; false for any other.
    bool ReleaseScreenShot(const std::uint8_t *image);
    // Buffers handed out so far, released or not.
    int GetBufferCount() const { return m_BufferCount; }

    void SetImageFormat(EImageFormat format) { m_Format = format; }
    // Sets the extension from the format.
    void GetImageFormat();
    const std::string &GetExtension() const { return m_Extension; }
    // The folder exists, made when missing.
    bool VerifyDirectory();
    // The game path of the next file, never one that exists.
    const std::string &ComputeNextPath();

private:
    int m_Format = kImageFormatJpg;
    std::string m_Extension;
    std::string m_NextPath;
    int m_BufferCount = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_ImageBuffers; // released ones stay null
};

extern CScreenShotManager g_ScreenShotManager;
