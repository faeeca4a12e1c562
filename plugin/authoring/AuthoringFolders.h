#pragma once
// The authoring drive of the tools. The folder settings name it "Y:\...", as
// the artists' network drive; here "Y:\" is the authoring root, by default the
// game folder's "Authoring\", and every path a tool builds stays inside it: a
// path on another drive, a ".." climbing out or a link leading out is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CKContext;

// Engine string variables holding the root and the four folder settings.
inline constexpr const char *kAuthoringRootVariable = "Morvane/AuthoringRoot";
inline constexpr const char *kAuthoringTexturesFolder = "AuthoringTexturesFolder";
inline constexpr const char *kAuthoringGlobalDataFolder = "AuthoringGlobalDataFolder";
inline constexpr const char *kAuthoringWorkFolder = "AuthoringWorkFolder";
inline constexpr const char *kAuthoringCmoFolder = "AuthoringCmoFolder";

// The root: the variable's value, or "Authoring" in the current (game) folder.
std::filesystem::path AuthoringRoot(CKContext *context);

// A folder setting's value (it ends with a backslash), or its default.
std::string AuthoringFolder(CKContext *context, const char *setting);

// The file or folder an authoring path names, inside the root, or nullopt when
// the path leads anywhere else.
std::optional<std::filesystem::path> ResolveAuthoringPath(CKContext *context, std::string_view path);

// True for a name that is one entry of a folder: not empty, not "." or "..",
// and holding no separator of either kind and no drive. File and set names
// from a listing or a composition pass this before a tool builds a path with
// them, so that what it writes stays in the folder it means.
bool IsPlainAuthoringName(std::string_view name);

// The entry called name of an authoring folder, or nullopt when the folder
// leads out of the root, the name is not a plain one, or a link at the name
// leads out of the folder: where a tool writes.
std::optional<std::filesystem::path> ResolveAuthoringEntry(CKContext *context, std::string_view folder,
                                                           std::string_view name);

// The names of the files of an authoring folder matching a wildcard pattern,
// sorted by name; only plain names of files that stay inside the root.
std::vector<std::string> ListAuthoringFiles(CKContext *context, std::string_view folder,
                                            std::string_view pattern);

// True in the game: the tools then do nothing.
bool AuthoringToolsDisabled();
