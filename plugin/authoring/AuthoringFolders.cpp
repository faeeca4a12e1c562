/*
 * Maps the tools' authoring paths to real files below one root folder. A path first loses its
 * drive in BelowDrive, is then resolved against AuthoringRoot, and is checked again once links
 * have been followed; failing a step gives nullopt, not an exception or a fallback path.
 * ResolveAuthoringEntry and ListAuthoringFiles both go through ResolveAuthoringPath, so the root
 * rule lives in one place. Root and folder settings are read from the engine's variables at each
 * call, so a changed variable takes effect at once.
 */
#include "plugin/authoring/AuthoringFolders.h"

#include "plugin/core/Globals.h"

#include "engine/CKContext.h"
#include "engine/CKVariableManager.h"
#include "os/Paths.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct FolderDefault {
    const char *setting;
    const char *value;
};

// Used when the engine holds no value for a setting. Each value ends with a backslash, as callers
// of AuthoringFolder expect.
constexpr FolderDefault kFolderDefaults[] = {
    {kAuthoringTexturesFolder, "Y:\\Programmation\\Resource\\800x600\\RMorvane\\Textures\\"},
    {kAuthoringGlobalDataFolder, "Y:\\Programmation\\Localisation\\Common\\Common\\GlobalData\\"},
    {kAuthoringWorkFolder, "Y:\\Programmation\\Resource\\Common\\RMorvaneWork\\"},
    {kAuthoringCmoFolder, "Y:\\Programmation\\Cmo\\"},
};

// A null context, a missing manager, a failed read and an empty value all give nullopt, so an
// empty setting falls back to its default.
std::optional<std::string> StringVariable(CKContext *context, const char *name) {
    CKVariableManager *variables = context ? context->GetVariableManager() : nullptr;
    std::string value;
    if (!variables || variables->GetValue(name, &value) != CK_OK || value.empty())
        return std::nullopt;
    return value;
}

// The part of the path below the authoring drive, or nullopt for a path on
// another drive or an absolute one.
std::optional<std::string_view> BelowDrive(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        if (std::tolower(static_cast<unsigned char>(path[0])) != 'y')
            return std::nullopt;
        path.remove_prefix(2);
        if (!path.empty() && path[0] != '\\' && path[0] != '/')
            return std::nullopt; // "Y:name" is relative to a current folder we do not have
        // "Y:\Work\a.txt" becomes "Work\a.txt", and "y:" alone becomes an empty path. The result
        // is a view into the caller's characters.
        while (!path.empty() && (path[0] == '\\' || path[0] == '/'))
            path.remove_prefix(1);
        return path;
    }
    if (os::IsAbsoluteGamePath(path))
        return std::nullopt;
    return path;
}

// Compares whole path components, without touching the disk, so both paths must already have their
// links resolved. Against the root /g/A, /g/A/x gives "x" and is inside, while /g/AB gives "../AB"
// and is not. The root itself gives "." and counts as inside.
bool IsWithin(const fs::path &path, const fs::path &root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

fs::path AuthoringRoot(CKContext *context) {
    if (std::optional<std::string> root = StringVariable(context, kAuthoringRootVariable))
        return fs::path(*root);
    // The error-code form does not throw; on failure it returns an empty path, and the root is
    // then the relative "Authoring".
    std::error_code error;
    return fs::current_path(error) / "Authoring";
}

std::string AuthoringFolder(CKContext *context, const char *setting) {
    if (std::optional<std::string> value = StringVariable(context, setting))
        return *value;
    // Compares the text of the names, not the pointers. An unknown setting gives an empty string.
    for (const FolderDefault &folder : kFolderDefaults)
        if (std::string_view(folder.setting) == setting)
            return folder.value;
    return {};
}

std::optional<fs::path> ResolveAuthoringPath(CKContext *context, std::string_view path) {
    const std::optional<std::string_view> below = BelowDrive(path);
    if (!below)
        return std::nullopt;
    const fs::path root = AuthoringRoot(context);
    const std::optional<fs::path> resolved = os::ResolvePathWithin(*below, root);
    if (!resolved)
        return std::nullopt;
    // Links are followed here, so one leading out of the root is seen.
    std::error_code error;
    // The weak form resolves the part of the path that exists and normalises the rest, so a file
    // not yet created can be resolved too. The root needs the same treatment, or a link in its own
    // path would make every comparison fail.
    const fs::path real = fs::weakly_canonical(*resolved, error);
    const fs::path realRoot = fs::weakly_canonical(root, error);
    if (error || !IsWithin(real, realRoot))
        return std::nullopt;
    return real;
}

bool IsPlainAuthoringName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

namespace {

std::string InFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path.append(name);
}

} // namespace

std::optional<fs::path> ResolveAuthoringEntry(CKContext *context, std::string_view folder,
                                              std::string_view name) {
    // Checked before joining: a name such as ".." or "a\b" could stay inside the root and yet
    // leave the folder.
    if (!IsPlainAuthoringName(name))
        return std::nullopt;
    std::optional<fs::path> resolvedFolder = ResolveAuthoringPath(context, folder);
    if (!resolvedFolder)
        return std::nullopt;
    // A folder given as "Y:\Work\" may resolve with a closing separator, which parent_path drops.
    // Without this it would not equal the entry's parent_path in the comparison below.
    if (!resolvedFolder->has_filename())
        resolvedFolder = resolvedFolder->parent_path();
    std::optional<fs::path> entry = ResolveAuthoringPath(context, InFolder(folder, name));
    // A link at the name would take a write elsewhere, if only below the root.
    if (!entry || entry->parent_path() != *resolvedFolder)
        return std::nullopt;
    return entry;
}

std::vector<std::string> ListAuthoringFiles(CKContext *context, std::string_view folder,
                                            std::string_view pattern) {
    std::vector<std::string> names;
    const std::optional<fs::path> resolved = ResolveAuthoringPath(context, folder);
    if (!resolved)
        return names;
    for (const fs::path &file : os::FindFiles(pattern, *resolved)) {
        std::string name = file.filename().string();
        // Each match is resolved again by its full path, which drops links that lead out of the
        // root.
        if (IsPlainAuthoringName(name) && ResolveAuthoringPath(context, InFolder(folder, name)))
            names.push_back(std::move(name));
    }
    // Directory order is not fixed, so sorting makes the result repeatable. The order is by
    // character code, with capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

bool AuthoringToolsDisabled() {
    return g_IsInPlayerMode;
}
