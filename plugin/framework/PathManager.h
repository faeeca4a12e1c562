#pragma once
// The data-file locator: large media may lie under the game folder or on one
// of the game's discs. A relative data path becomes a path that can be
// opened: the path itself when the file is under the current folder, else the
// same path on the CD-ROM drive whose disc carries the expected label, asking
// the user for the disc when none is in a drive.

#include <string>
#include <string_view>

class CPathManager {
public:
    // Longest label and current file kept, as their buffers hold.
    static constexpr std::size_t kTextMax = 259;
    static constexpr int kDriveCount = 26;

    // Notes which drives are CD-ROM drives (once per process, at library load).
    CPathManager();

    void SetVolumeLabel(const char *label);
    const char *GetVolumeLabel() const { return m_VolumeLabel.c_str(); }
    void SetCurrentFile(const char *path);
    const char *GetCurrentFile() const { return m_CurrentFile.c_str(); }
    // Whether the current file can be had without asking for a disc.
    bool IsCurrentFileAvailable();

    // The path to open for a relative data path: the path itself, or the
    // locator's buffer holding it on a disc (valid until the next call).
    // A ".." that would climb above the game folder or the disc's root stays
    // there, as it does at a drive's root: the path is then looked for (and
    // returned) in that confined form, held in the locator's buffer too.
    // Null when it is not found and ask is false, and for an absolute or
    // empty path. When asking, the question repeats until the file is
    // found or the user cancels; a cancel ends the process with exit code 1
    // in player mode, and pauses the engine and returns the path unchanged
    // inside the authoring editor.
    const char *FindFile(const char *path, bool ask);

    bool IsCdRomDrive(int drive) const { return drive >= 0 && drive < kDriveCount && m_IsCdRom[drive]; }

private:
    bool IsOnLocalDisc(std::string_view path) const;
    // The path on the first CD-ROM drive carrying the expected label, into m_FoundPath.
    bool FindOnDisc(std::string_view path);

    std::string m_FoundPath;
    std::string m_ConfinedPath;
    bool m_IsCdRom[kDriveCount] = {};
    std::string m_VolumeLabel;
    std::string m_CurrentFile;
};

extern CPathManager g_PathManager;
