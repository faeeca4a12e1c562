// The big-file builder: "player -bf" packs the loose media into the two big
// files the game ships with and ends.

#include "player/BigFileBuilder.h"

#include "engine/VxBigFile.h"
#include "os/Paths.h"
#include "os/Text.h"
#include "player/CKApplication.h"
#include "player/PlayerEngine.h"
#include "shared/DebugLog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Eight with the menus, thirteen with episode 1, twenty-eight later.
const std::array<AnimationFolder, kAnimationFolderCount> kAnimationFolders = {{
    {"Nirel", 0},         {"Orrun", 0},       {"Keeper", 0},    {"Narrator", 0}, {"MenuNirel", 0},
    {"MenuOrrun", 0},     {"Gull", 0},        {"Cat", 0},       {"Ferryman", 1}, {"Fishwife", 1},
    {"Harbourmaster", 1}, {"Lamplighter", 1}, {"Innkeeper", 1}, {"Barmaid", 1},  {"Sailor1", 1},
    {"Sailor2", 1},       {"Urchin", 1},      {"Priest", 1},    {"Guard1", 1},   {"Crab", 1},
    {"Rat", 1},           {"Archivist", 2},   {"Scribe", 2},    {"Abbess", 2},   {"Novice", 2},
    {"Gardener", 2},      {"Smith", 2},       {"Miller", 2},    {"Shepherd", 2}, {"Hermit", 2},
    {"Witch", 2},         {"Knight", 2},      {"Squire", 2},    {"Merchant", 2}, {"Beggar", 2},
    {"Guard2", 2},        {"Guard3", 2},      {"Captain", 2},   {"Prisoner", 2}, {"Jailer", 2},
    {"Alchemist", 2},     {"Apprentice", 2},  {"Owl", 2},       {"Wolf", 2},     {"Stag", 2},
    {"Raven", 2},         {"Golem", 2},       {"Wyrm", 2},      {"Spirit", 2},
}};

namespace {

// Receives the images and the sounds; the videos and animations go into the main file below. Both
// names use backslashes and pass through os::ResolvePath before they reach the disc.
constexpr const char *kResourceBigFile = "Data\\DemoRes.mvn";
constexpr const char *kMainBigFile = "Data\\Demo.mvn";
// Kept in lower case because PreparePathWithin looks for them in lower-cased file names; ".JPG"
// here would match nothing.
constexpr const char *kImageExtensions[] = {".jpg", ".tga", ".png"};

// The entries of a folder, sorted by name for a build that does not depend
// on the order of the file system; none when the folder does not exist.
std::vector<fs::directory_entry> Entries(const fs::path &folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the iterator
    // then equals the end and the loop does not run. An error part way through ends the walk with
    // the entries read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

// Whether the folder was walked already in this walk: a link back up the
// tree must not recurse for ever.
bool FirstVisit(const fs::path &folder, std::set<fs::path> &visited) {
    // canonical() resolves links, so two routes to one folder give the same key. It fails for a
    // folder that does not exist, and the false returned then makes the caller skip it like one
    // already walked.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    return ec ? false : visited.insert(real).second;
}

// Splits the path at its last "\" into a folder and a name prefix, then calls itself for each
// matching subfolder. "Textures\A1_" gives the folder "Textures\" and the prefix "A1_"; a
// subfolder "A1_Port" is then passed on as "Textures\A1_Port\".
void RecurseAddPathWithin(CPlayerEngine &engine, int category, const std::string &path,
                          std::set<fs::path> &visited) {
    std::string folder;
    std::string prefix;
    if (!path.empty() && path.back() == '\\') {
        folder = path;
        // Handed to the engine before the folder is looked up on disc, so the order of
        // registration is parent first, then its subfolders by name.
        engine.AddPath(category, path);
    } else {
        const std::size_t slash = path.find_last_of('\\');
        if (slash == std::string::npos) {
            Assert("RecurseAddPath: No '\\' in path '%s'", path.c_str());
            return;
        }
        // In the prefix form the parent folder itself is not registered; it only serves to find
        // the subfolders.
        folder = path.substr(0, slash + 1);
        prefix = path.substr(slash + 1);
    }
    const fs::path onDisc = os::ResolvePath(folder);
    if (!FirstVisit(onDisc, visited))
        return;
    // An empty prefix gives "*.", which lets every name without a dot through; "A1_" gives
    // "A1_*.".
    const std::string pattern = prefix + "*.";
    for (const fs::directory_entry &entry : Entries(onDisc)) {
        const std::string name = entry.path().filename().string();
        std::error_code ec;
        // is_directory(ec) answers false on an error, so an entry that cannot be examined is
        // passed over instead of ending the walk.
        if (!entry.is_directory(ec) || name.empty() || name[0] == '.' || !os::MatchWildcard(pattern, name))
            continue;
        // The added "\" selects the first branch above, so the prefix filters only the first level
        // and everything below a match is registered.
        RecurseAddPathWithin(engine, category, folder + name + "\\", visited);
    }
}

} // namespace

void RecurseAddPath(CPlayerEngine &engine, int category, const std::string &path) {
    // A fresh set for each call is needed: "Textures\A2_" and "Textures\A3_" both start by
    // visiting "Textures\", and a set shared between them would make the second call return at
    // once.
    std::set<fs::path> visited;
    RecurseAddPathWithin(engine, category, path, visited);
}

void RemoveAllPath(CPlayerEngine &engine, int category) {
    const int count = engine.GetPathCount(category);
    // Always takes index 0, which relies on the remaining paths moving down after each removal.
    // The count is read once beforehand, so the loop ends even when a removal has no effect.
    for (int i = 0; i < count; ++i)
        engine.RemovePath(category, 0);
    const int left = engine.GetPathCount(category);
    if (left != 0)
        Assert("RemoveAllPath: Error there is %i path still present!", left);
}

void CCKApplication::PreparePath(VxBigFile &bigFile, const std::string &folder, int &counter,
                                 const char *extension, bool recursive) {
    // Each call walks with its own set, because the same folder is visited again for every
    // extension; the ".jpg" pass must not block the ".tga" pass.
    std::set<fs::path> visited;
    PreparePathWithin(bigFile, folder, counter, extension, recursive, visited);
}

// Adds the matching files of one folder and raises the caller's counter for each success, so one
// counter can run through many calls. The extension must be given in lower case.
void CCKApplication::PreparePathWithin(VxBigFile &bigFile, const std::string &folder, int &counter,
                                       const char *extension, bool recursive, std::set<fs::path> &visited) {
    DebugLog("    Adding '*%s' from directory '%s' to bigfile.\n", extension, folder.c_str());
    const fs::path onDisc = os::ResolvePath(folder);
    if (!FirstVisit(onDisc, visited))
        return;
    for (const fs::directory_entry &entry : Entries(onDisc)) {
        const std::string name = entry.path().filename().string();
        std::error_code ec;
        // Folders are never packed themselves. They are entered only in a recursive call, and
        // those whose names begin with a dot are left out.
        if (entry.is_directory(ec)) {
            if (recursive && !name.empty() && name[0] != '.')
                PreparePathWithin(bigFile, folder + name + "\\", counter, extension, recursive, visited);
            continue;
        }
        // The extension may stand anywhere in the name.
        const std::string entryName = os::ToLower(name);
        // "wall.jpg.bak" therefore matches ".jpg", and a name holding two of the extensions is
        // handed over once in each pass.
        if (entryName.find(extension) == std::string::npos)
            continue;
        // The entry is known by its lower-cased name; the file is read under
        // its own, since letter case counts on this file system.
        if (bigFile.Append(entryName, entry.path(), 1, 1) != 0)
            ++counter;
        else
            Assert("CCKApplication::PreparePath: Failed to add file '%s' to bigfile!",
                   (folder + entryName).c_str());
    }
}

void CCKApplication::PrepareCategoryPaths(VxBigFile &bigFile, int category, int &counter,
                                          const char *extension) {
    const int count = m_Engine->GetPathCount(category);
    // Not recursive, since RecurseAddPath has already registered the subfolders as paths of their
    // own; recursing here would pack their files twice.
    for (int i = 0; i < count; ++i)
        PreparePath(bigFile, m_Engine->GetPathName(category, i), counter, extension, false);
}

void CCKApplication::PrepareAnimationPack(VxBigFile &bigFile, int &counter, int pack) {
    for (const AnimationFolder &row : kAnimationFolders)
        if (row.pack == pack)
            PreparePath(bigFile, std::string("Data\\Animations\\") + row.name + "\\", counter, ".nmo", false);
}

// Uses the bitmap category as a work list: register folders, pack what is registered, empty the
// category, then go on to the next group. Both big files are gathered in full before either is
// saved. Only a failed save makes the result false; a file that could not be added is reported and
// left uncounted.
bool CCKApplication::WriteBigFiles() {
    DebugLog("Begining construction of the BigFile\n");
    Assert("Building BigFiles (.mvn). This will take about 5-10 minutes. Press CANCEL to start.");

    VxBigFile resources;
    VxBigFile main;
    int resourceCount = 0;
    int mainCount = 0;
    CPlayerEngine &engine = *m_Engine;

    // Packs whatever the bitmap category holds at the moment of the call, so the RecurseAddPath
    // and RemoveAllPath calls around it decide its content. All ".jpg" files go in before the
    // first ".tga", and those before the first ".png".
    auto addImages = [&] {
        for (const char *extension : kImageExtensions)
            PrepareCategoryPaths(resources, kBitmapPathCategory, resourceCount, extension);
    };

    RecurseAddPath(engine, kBitmapPathCategory, m_DataRoot + "Textures\\");
    RecurseAddPath(engine, kSoundPathCategory, m_DataRoot + "Sounds\\");

    PrepareCategoryPaths(resources, kSoundPathCategory, resourceCount, ".mp3");
    PrepareCategoryPaths(resources, kSoundPathCategory, resourceCount, ".wav");
    addImages();
    // Without this the next addImages() would append the folders of this group again.
    RemoveAllPath(engine, kBitmapPathCategory);

    PreparePath(main, "Video\\PackMenu\\", mainCount, ".bik", false);
    PrepareAnimationPack(main, mainCount, 0);

    RecurseAddPath(engine, kBitmapPathCategory, m_DataRoot + "Textures\\A1_");
    addImages();
    RemoveAllPath(engine, kBitmapPathCategory);

    PreparePath(main, "Video\\Pack1\\", mainCount, ".bik", false);
    PrepareAnimationPack(main, mainCount, 1);
    RemoveAllPath(engine, kBitmapPathCategory);

    // The four prefixes are registered one after another and then packed by a single addImages()
    // call.
    for (const char *episode : {"A2_", "A3_", "A4_", "A5_"})
        RecurseAddPath(engine, kBitmapPathCategory, m_DataRoot + "Textures\\" + episode);
    addImages();
    RemoveAllPath(engine, kBitmapPathCategory);

    for (const char *pack : {"Video\\Pack2\\", "Video\\Pack3\\", "Video\\Pack4\\", "Video\\Pack5\\"})
        PreparePath(main, pack, mainCount, ".bik", false);
    PrepareAnimationPack(main, mainCount, 2);

    // Each file replaces the old one only once it is written whole; a failed
    // save is reported, not passed over.
    bool saved = true;
    DebugLog("  Added %i file, saving DemoRes.mvn.\n", resourceCount);
    if (!resources.Save(os::ResolvePath(kResourceBigFile))) {
        Assert("CCKApplication::BuildBigFiles: Failed to save '%s'!", kResourceBigFile);
        saved = false;
    }
    DebugLog("  Added %i file, saving Demo.mvn.\n", mainCount);
    // Tried even when the first save failed, so one run reports the trouble of both files.
    if (!main.Save(os::ResolvePath(kMainBigFile))) {
        Assert("CCKApplication::BuildBigFiles: Failed to save '%s'!", kMainBigFile);
        saved = false;
    }

    RemoveAllPath(engine, kBitmapPathCategory);
    if (saved)
        Assert("BigFile completed. Press CANCEL to terminate.");
    return saved;
}

// Does not return. The exit status is 1 when either save failed, which lets a calling script
// notice it.
void CCKApplication::BuildBigFiles() {
    const bool saved = WriteBigFiles();
    // Nothing else of the game runs: neither the engine nor the plug-in is
    // shut down; the entry point's exit hook puts the desktop settings back.
    std::exit(saved ? 0 : 1);
}
