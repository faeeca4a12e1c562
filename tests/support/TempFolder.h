#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
// Its name starts with "morvane-<process id>-" and names the test, so that a
// folder found after its test ended tells which test left it.

#include <filesystem>
#include <string_view>

namespace testing_support {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &Path() const { return m_Path; }
    // Writes a file below the folder, creating its parent folders.
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;
    // Puts a regular file below the folder that this process cannot open for
    // reading: one without rights, or (for an administrator, whom rights do
    // not stop) a link to a system file that refuses reading. False when
    // neither can be made here.
    bool WriteUnreadable(std::string_view relative) const;

private:
    std::filesystem::path m_Path;
};

// Removes every folder that a TempFolder of this process made and let go but
// that is back on disk (a path remembered past its folder writes it anew), and
// fails the running test for each. Run when a TempFolder goes and by the
// plug-in guard (support/PluginGlobals.h).
void ExpectNoFoldersLeftBehind();

// Makes a folder the current one for the lifetime of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path &folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    std::filesystem::path m_Previous;
};

} // namespace testing_support
