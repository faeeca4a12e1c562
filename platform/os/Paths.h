#pragma once
// Game paths: the data names files the Windows way ("Data\GlobalLists.dat",
// "data\WaterMask\*.msk") and mixes the case of folder names, so every game path
// goes through this resolver.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The components of a game path split on "\" and "/"; empty ones and "." dropped.
std::vector<std::string> SplitGamePath(std::string_view gamePath);

// True when the path is absolute in either convention ("/x", "\x", "C:\x").
bool IsAbsoluteGamePath(std::string_view gamePath);

// Case-insensitive match of one file name against a Windows wildcard pattern:
// "*" any run, "?" one character, and a name without an extension also matches
// as if it ended with "." (so "*.*" takes every name and "*." only those
// without an extension).
bool MatchWildcard(std::string_view pattern, std::string_view name);

// The file or folder a game path names, relative to base unless absolute, each
// component matched without regard to case (an exact match wins). Components
// that do not exist are kept as written, so the result can be created.
std::filesystem::path ResolvePath(std::string_view gamePath, const std::filesystem::path &base);
std::filesystem::path ResolvePath(std::string_view gamePath);

// As ResolvePath, for names taken from files or other outside input: refuses
// (nullopt) an absolute path and a ".." that climbs above root. Symbolic links
// below root are the user's and are followed, also when they lead outside it;
// a caller that must not leave root through a link checks that itself.
std::optional<std::filesystem::path> ResolvePathWithin(std::string_view gamePath,
                                                       const std::filesystem::path &root);

// The files matching a game path whose last component may hold wildcards,
// sorted by name. Folders are not listed.
std::vector<std::filesystem::path> FindFiles(std::string_view gamePattern, const std::filesystem::path &base);

} // namespace os
