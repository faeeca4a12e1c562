#include "plugin/framework/PathManager.h"

#include "engine/CKContext.h"
#include "os/MessageBox.h"
#include "os/Paths.h"
#include "os/Text.h"
#include "os/Volumes.h"
#include "os/Window.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/HostInterface.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

CPathManager g_PathManager;

namespace {

std::string DriveRoot(int drive) {
    return std::string(1, static_cast<char>('a' + drive)) + ":\\";
}

std::string Bounded(const char *text) {
    return std::string(text != nullptr ? text : "").substr(0, CPathManager::kTextMax);
}

// The path as a disc's root reads it: ".." never climbs above the folder the
// path is taken from, as it cannot above a drive's root, so a path written for
// the disc's own layout (the trailer's "Video\..\..\trailer\...") names the
// same file under the game folder and on the disc, and nothing outside them.
// Absolute and empty paths name no data file.
std::optional<std::string> ConfinedPath(std::string_view path) {
    if (path.empty() || os::IsAbsoluteGamePath(path))
        return std::nullopt;
    std::vector<std::string> kept;
    bool changed = false;
    for (std::string &component : os::SplitGamePath(path)) {
        if (component == "..") {
            if (!kept.empty())
                kept.pop_back();
            changed = true;
        } else {
            kept.push_back(std::move(component));
        }
    }
    if (kept.empty())
        return std::nullopt;
    if (!changed)
        return std::string(path);
    std::string joined;
    for (const std::string &component : kept)
        joined += (joined.empty() ? "" : "\\") + component;
    return joined;
}

} // namespace

CPathManager::CPathManager() {
    for (int drive = 0; drive < kDriveCount; ++drive)
        m_IsCdRom[drive] = os::GetDriveType(DriveRoot(drive)) == os::DriveType::CdRom;
}

void CPathManager::SetVolumeLabel(const char *label) {
    m_VolumeLabel = Bounded(label);
}

void CPathManager::SetCurrentFile(const char *path) {
    m_CurrentFile = Bounded(path);
}

bool CPathManager::IsCurrentFileAvailable() {
    if (FindFile(m_CurrentFile.c_str(), false) == nullptr) {
        DebugLog(
            "CPathManager::IsCurrentFileAvailable: The file '%s' is not currently available. Asking for a "
            "CD.\n",
            m_CurrentFile.c_str());
        return false;
    }
    return true;
}

bool CPathManager::IsOnLocalDisc(std::string_view path) const {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec)
        return false;
    const auto found = os::ResolvePathWithin(path, here);
    return found && fs::exists(*found, ec);
}

bool CPathManager::FindOnDisc(std::string_view path) {
    // A disc that merely has no label must not pass for the one wanted when
    // no label was set.
    if (m_VolumeLabel.empty())
        return false;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        if (!m_IsCdRom[drive])
            continue;
        const std::string root = DriveRoot(drive);
        const auto label = os::GetVolumeLabel(root);
        if (!label || !os::EqualsNoCase(*label, m_VolumeLabel))
            continue;
        // The file itself is not looked for: the disc is the one that holds it.
        const std::string folder = os::DriveRootFolder(root);
        if (folder.empty())
            continue;
        m_FoundPath = folder + std::string(path);
        return true;
    }
    return false;
}

const char *CPathManager::FindFile(const char *asked, bool ask) {
    const std::optional<std::string> confined = asked != nullptr ? ConfinedPath(asked) : std::nullopt;
    if (!confined) {
        Assert("CPathManager::FindFile: Refused the path '%s'", asked != nullptr ? asked : "(null)");
        return nullptr;
    }
    // The path itself when nothing in it climbs; the confined form otherwise.
    const bool asWritten = *confined == asked;
    if (!asWritten)
        m_ConfinedPath = *confined;
    const char *path = asWritten ? asked : m_ConfinedPath.c_str();
    for (;;) {
        if (IsOnLocalDisc(path))
            return path;
        if (m_VolumeLabel.empty())
            Assert("Error: The desired CD-ROM volume name has not been set while looking for the file '%s'",
                   path);
        if (FindOnDisc(path))
            return m_FoundPath.c_str();
        if (!ask)
            return nullptr;

        os::ShowCursor(true);
        const std::string question =
            std::string(g_ArrayManager.GetGameString("CD_Question")) + " '" + m_VolumeLabel + "'";
        const std::string title = g_ArrayManager.GetGameString("CD_Title");
        const os::MessageAnswer answer =
            os::ShowMessage(question, title, os::MessageIcon::Warning, os::MessageButtons::RetryCancel);
        DebugLog("Insert CD dialog box: %s\nLooking for file '%s'", question.c_str(), path);
        if (g_MainWindow != nullptr)
            os::SendMessage(static_cast<os::Window *>(g_MainWindow), os::msg::Paint, 0, 0);

        if (answer == os::MessageAnswer::Retry) {
            os::ShowCursor(false);
            continue;
        }
        DebugLog("User pressed CANCEL: aborting application.\n");
        if (g_IsInPlayerMode) {
            // Straight out of the game: the player's exit hook puts the
            // desktop settings back.
            std::exit(1);
        }
        if (g_NemoContext != nullptr)
            g_NemoContext->Pause();
        return path;
    }
}
