#pragma once
// The big-file builder's pieces that start-up shares: media folders
// registered as search paths of the engine's path manager, and the table of
// the characters' animation folders that the builder packs.

#include <array>
#include <string>

class CPlayerEngine;

// Registers the folder and every subfolder below it in the category, when
// the path ends with "\"; otherwise the text after the last "\" is a name
// prefix, and only the subfolders beginning with it (and theirs) are
// registered. Folders whose names hold a dot or begin with one are left
// out, as the "*." pattern leaves them. Reports a path without any "\".
void RecurseAddPath(CPlayerEngine &engine, int category, const std::string &path);

// Removes every search path of the category; reports those that remain.
void RemoveAllPath(CPlayerEngine &engine, int category);

// One character or creature with animations: its folder below
// "Data\Animations\" and the pack of the main big file it goes into.
struct AnimationFolder {
    const char *name;
    int pack; // 0 with the menus, 1 with episode 1, 2 with the later episodes
};

inline constexpr std::size_t kAnimationFolderCount = 49;
extern const std::array<AnimationFolder, kAnimationFolderCount> kAnimationFolders;
