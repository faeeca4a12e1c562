/*
 * Turns game paths, with either slash and in any case, into paths of a case-sensitive file system.
 * A path is split into components, and Walk follows them from a base folder, replacing each by the
 * name found on disk. FindFiles resolves the folder part in this way and then matches the names in
 * it against a wildcard. Nothing is cached, so every call looks at the disk as it is then.
 */
#include "os/Paths.h"

#include "os/Text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace os {

namespace {

// A mismatch goes back to the latest "*" and lets it take one more character. For "*ab" and "aab"
// the star first takes nothing, "b" fails against the second "a", the star then takes the first
// "a", and the rest matches. Earlier stars need no second try, because the latest can take
// whatever they would have given up.
bool MatchFrom(std::string_view pattern, std::string_view name) {
    // Iterative glob with one backtrack point: linear in practice, never recursive.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || ToLowerAscii(pattern[p]) == ToLowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing, so "abc**" still accepts "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The entry of folder whose name equals component without regard to case; an
// exact match is preferred when several differ only in case.
std::optional<std::string> FindEntryNoCase(const fs::path &folder, const std::string &component) {
    std::error_code ec;
    if (fs::exists(folder / component, ec))
        return component;
    std::optional<std::string> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Directory order is unspecified, so the smallest name wins: with "DATA" and "Data" on
        // disk, "data" gives "DATA" on every run.
        if (EqualsNoCase(name, component) && (!found || name < *found))
            found = std::move(name);
    }
    return found;
}

fs::path Walk(const std::vector<std::string> &components, fs::path current) {
    bool onDisk = true;
    for (const std::string &component : components) {
        // Steps back in the text of the path without asking the disk; at "/" it stays at "/".
        if (component == "..") {
            current = current.parent_path();
            continue;
        }
        // Below a component that was not found there is nothing to search, so the rest keeps the
        // caller's spelling. A path for a file yet to be created thus still gets the real case of
        // the folders that exist.
        std::optional<std::string> entry = onDisk ? FindEntryNoCase(current, component) : std::nullopt;
        onDisk = entry.has_value();
        current /= entry ? *entry : component;
    }
    return current;
}

} // namespace

std::vector<std::string> SplitGamePath(std::string_view gamePath) {
    std::vector<std::string> components;
    std::size_t start = 0;
    // Position size() is still allowed, so a last empty component is seen and dropped; then start
    // is size() + 1 and the loop ends. "Data\.\snd//a.wav" gives "Data", "snd", "a.wav", while
    // ".." is kept for the callers to judge.
    while (start <= gamePath.size()) {
        std::size_t end = gamePath.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = gamePath.size();
        std::string_view component = gamePath.substr(start, end - start);
        if (!component.empty() && component != ".")
            components.emplace_back(component);
        start = end + 1;
    }
    return components;
}

bool IsAbsoluteGamePath(std::string_view gamePath) {
    if (!gamePath.empty() && (gamePath[0] == '/' || gamePath[0] == '\\'))
        return true;
    return gamePath.size() >= 2 && gamePath[1] == ':' &&
           ((gamePath[0] >= 'a' && gamePath[0] <= 'z') || (gamePath[0] >= 'A' && gamePath[0] <= 'Z'));
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    // "*.*" fails here for "README", which has no dot; the shortened pattern "*" below then
    // accepts it.
    if (MatchFrom(pattern, name))
        return true;
    if (name.find('.') != std::string_view::npos)
        return false;
    // A name without an extension also stands for "name." and "name.<nothing>".
    if (pattern.ends_with(".*"))
        return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with("."))
        return MatchFrom(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

fs::path ResolvePath(std::string_view gamePath, const fs::path &base) {
    std::vector<std::string> components = SplitGamePath(gamePath);
    if (IsAbsoluteGamePath(gamePath)) {
        // A drive letter has no meaning here: the rest is taken from the file system root.
        if (gamePath.size() >= 2 && gamePath[1] == ':' && !components.empty())
            components.erase(components.begin());
        return Walk(components, fs::path("/"));
    }
    return Walk(components, base);
}

fs::path ResolvePath(std::string_view gamePath) {
    std::error_code ec;
    return ResolvePath(gamePath, fs::current_path(ec));
}

std::optional<fs::path> ResolvePathWithin(std::string_view gamePath, const fs::path &root) {
    // Must come first: ResolvePath would ignore root for an absolute path.
    if (IsAbsoluteGamePath(gamePath))
        return std::nullopt;
    int depth = 0;
    for (const std::string &component : SplitGamePath(gamePath)) {
        // Checked after each component, not just at the end: "a/../b" runs 1, 0, 1 and passes,
        // while "a/../../b" reaches -1 and is refused.
        depth += component == ".." ? -1 : 1;
        if (depth < 0)
            return std::nullopt;
    }
    // A symbolic link below root was put there by the user (a media folder
    // kept on another disk): it is followed wherever it leads.
    return ResolvePath(gamePath, root);
}

std::vector<fs::path> FindFiles(std::string_view gamePattern, const fs::path &base) {
    std::vector<fs::path> found;
    std::size_t lastSeparator = gamePattern.find_last_of("\\/");
    std::string_view pattern =
        lastSeparator == std::string_view::npos ? gamePattern : gamePattern.substr(lastSeparator + 1);
    if (pattern.empty())
        return found;
    // The separator stays on the folder part, so "\*.bmp" searches "/" and not base. Wildcards
    // count only after the last separator.
    fs::path folder = lastSeparator == std::string_view::npos
                          ? base
                          : ResolvePath(gamePattern.substr(0, lastSeparator + 1), base);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
        // listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && MatchWildcard(pattern, it->path().filename().string()))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace os
