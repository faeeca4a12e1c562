// "Z_AnimationCleaner": rewrites the animation library of the authoring drive
// when attached to a script: every animation of every cleaned character is
// loaded, stripped of the tracks the game must not play and saved under
// "Animation_Cleaned".

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "os/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs a nested batch: character files, then the animation sets of each character, then the files
// of each set. A character is loaded once and serves all its sets; each animation file is loaded
// onto it, stripped, saved and unloaded before the next, so the character must carry no animation
// between files. A character file that fails to load or holds no character ends the whole run, a
// failed animation load ends only its set, and a failed save is reported and passed over. Paths
// are built as text for messages and resolved separately before files are opened.
constexpr CKGUID kAnimationCleanerGuid{0x1fda6ee7, 0x6ad836c8};
constexpr CKDWORD kCharacterLoadFlags = CK_LOAD_AUTOMATICMODE | CK_LOAD_GEOMETRY | CK_LOAD_ANIMATION;
constexpr int kPenguinSets = 10;

// The cast to unsigned char matters: std::tolower has undefined behavior for negative values,
// which accented letters have where char is signed.
std::string Lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The animation sets of a character file; empty for a file that is skipped.
std::vector<std::string> AnimationSets(const std::string &file, const std::string &character) {
    // The comparisons are in lower case, so the caller must pass a name that went through Lower.
    if (file.starts_with("oc_") || file.starts_with("obj_") || file == "nirelsepia.nmo" ||
        file == "torviksepia.nmo")
        return {};
    if (file == "pingouin.nmo") {
        std::vector<std::string> sets;
        // Numbers are padded to two digits: the first set is "pinguins01" and the last
        // "pinguins10". Each takes 11 bytes with its terminator, within the 16 of the buffer.
        for (int i = 1; i <= kPenguinSets; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "pinguins%02i", i);
            sets.emplace_back(name);
        }
        return sets;
    }
    // These two files share the "Nirel" folder instead of using one named after their character.
    // TakesAnimation then decides which of its files each character gets.
    if (file == "nirel2.nmo" || file == "nirelmoine.nmo")
        return {"Nirel"};
    return {character};
}

bool TakesAnimation(const std::string &character, const std::string &file) {
    // Divides the shared folder without overlap: the two glasses files go to "Nirel2", names
    // starting with "nim_" to "NirelMoine", and the rest to "Nirel". As all three write to the
    // same output folder, an overlap would make one character's result overwrite another's.
    const bool glasses = file == "ni_met_lunette.nmo" || file == "ni_enleve_lunette.nmo";
    if (character == "Nirel2")
        return glasses;
    if (character == "NirelMoine")
        return file.starts_with("nim_");
    if (character == "Nirel")
        return !glasses && !file.starts_with("nim_");
    return true;
}

// A track the game must not play: one of a visible mesh (the glasses aside)
// or of nothing.
bool DrivesVisibleMesh(CKObjectAnimation *track) {
    CK3dEntity *entity = track->GetEntity();
    if (!entity)
        return true;
    // One mesh other than the glasses is enough for true. An entity without meshes, or with only
    // "Ni2_Glass", gives false and keeps its track.
    for (int i = 0; i < entity->GetMeshCount(); ++i)
        if (CKMesh *mesh = entity->GetMesh(i); mesh && mesh->Name() != "Ni2_Glass")
            return true;
    return false;
}

// The loaded objects join the current level together.
void AddToLevel(CKContext *context, const std::vector<CKObject *> &objects) {
    CKLevel *level = context->GetCurrentLevel();
    if (!level)
        return;
    // A sequence already open is left to its owner to end.
    const bool ownSequence = !level->IsInAddSequence() && level->BeginAddSequence() == CK_OK;
    for (CKObject *object : objects)
        level->AddObject(object);
    // Ends only a sequence that was begun here. If beginning one failed, the objects were still
    // added, just outside a sequence.
    if (ownSequence)
        level->EndAddSequence();
}

class AnimationCleaner {
public:
    // The three folders end in a backslash because set and file names are appended to them
    // directly.
    explicit AnimationCleaner(CKContext *context) : m_Context(context) {
        const std::string work = AuthoringFolder(context, kAuthoringWorkFolder);
        m_Characters = work + "Characters\\Cleaned\\";
        m_Animations = work + "Characters\\Animations\\";
        m_Output = work + "Characters\\Animation_Cleaned\\";
    }

    void Run();

private:
    bool CleanCharacterFile(const std::string &name);
    void CleanCharacterAnimations(CKCharacter *character, const std::string &set);
    bool PrepareOutputFolder(const std::string &set);
    bool CleanAnimationFile(CKCharacter *character, const std::string &set, const std::string &name);
    int StripTracks(CKKeyedAnimation *animation);

    CKContext *m_Context;
    std::string m_Characters;
    std::string m_Animations;
    std::string m_Output;
};

void AnimationCleaner::Run() {
    Assert("AnimationCleaner: Beginning cleaning of all characters. This will take 10-15 minutes. Press "
           "CANCEL to "
           "start.");
    const std::vector<std::string> files = ListAuthoringFiles(m_Context, m_Characters, "*.nmo");
    // An empty list stands for both an unreadable folder and one without .nmo files; the message
    // is the same.
    if (files.empty()) {
        Assert("AnimationCleaner: Could not open source folder '%s'", m_Characters.c_str());
        return;
    }
    for (const std::string &name : files)
        if (!CleanCharacterFile(name))
            return;
    m_Context->OutputToConsole("Animation cleaner finished!", true);
}

bool AnimationCleaner::CleanCharacterFile(const std::string &name) {
    const std::string lower = Lower(name);
    // The character's name is not known before loading, so an empty one is passed just to ask
    // whether the file is skipped. An ordinary file gives a list holding one empty string, which
    // is not an empty list, and goes on. A skipped file returns true so that Run continues.
    if (AnimationSets(lower, "").empty())
        return true;
    const std::string path = m_Characters + name;
    // The load flags ask for automatic mode, which takes its choices from here instead of asking
    // the user about name conflicts in the middle of the batch.
    m_Context->SetAutomaticLoadMode(CKLOAD_OK, CKLOAD_OK, CKLOAD_OK, CKLOAD_OK);
    std::vector<CKObject *> loaded;
    const std::optional<std::filesystem::path> file = ResolveAuthoringPath(m_Context, path);
    if (!file || m_Context->Load(file->string().c_str(), &loaded, kCharacterLoadFlags) != CK_OK) {
        Assert("AnimationCleaner: Could not load character '%s'", path.c_str());
        return false;
    }
    AddToLevel(m_Context, loaded);
    CKCharacter *character = nullptr;
    int characters = 0;
    for (CKObject *object : loaded)
        if (object->GetClassID() == CKCID_CHARACTER) {
            // With several characters in a file the last one is used; the count serves only the
            // warning.
            character = static_cast<CKCharacter *>(object);
            ++characters;
        }
    if (characters > 1)
        Assert("AnimationCleaner: WARNING! More than 1 character detected in file '%s'", path.c_str());
    // IDs are collected before cleaning starts, because cleaning destroys the character's own
    // animations, which may be among the loaded objects. Their pointers could then dangle.
    std::vector<CK_ID> ids;
    for (CKObject *object : loaded)
        ids.push_back(object->GetID());
    if (!character) {
        Assert("AnimationCleaner: WARNING! No character detected in file '%s'", path.c_str());
        m_Context->DestroyObjects(ids);
        return false;
    }
    // This time the real name is passed, so an ordinary character gets a set named after itself.
    for (const std::string &set : AnimationSets(lower, character->Name()))
        CleanCharacterAnimations(character, set);
    m_Context->DestroyObjects(ids);
    return true;
}

// Returns false only if the folder cannot be made or is not a directory. Failing to copy the
// marker file is reported but does not stop the set.
bool AnimationCleaner::PrepareOutputFolder(const std::string &set) {
    const std::string folder = m_Output + set + "\\";
    const std::optional<std::filesystem::path> resolved = ResolveAuthoringEntry(m_Context, m_Output, set);
    std::error_code error;
    // The comma expression runs the creation and then tests the error code, because
    // create_directories also returns false when the folder already exists, which is fine here.
    if (!resolved || (std::filesystem::create_directories(*resolved, error), error) ||
        !std::filesystem::is_directory(*resolved, error)) {
        Assert("AnimationCleaner: Could not create folder '%s'", folder.c_str());
        return false;
    }
    const std::string marker = m_Animations + "_marker_";
    const std::string copy = folder + "_marker_";
    const std::optional<std::filesystem::path> from =
        ResolveAuthoringEntry(m_Context, m_Animations, "_marker_");
    const std::optional<std::filesystem::path> to = ResolveAuthoringEntry(m_Context, folder, "_marker_");
    // A marker path that did not resolve becomes an empty optional, so one test below covers a
    // failure to resolve, read or write.
    const std::optional<std::vector<std::uint8_t>> bytes = from ? os::ReadFile(*from) : std::nullopt;
    if (!bytes || !to || !os::WriteFileAtomic(*to, *bytes))
        Assert("AnimationCleaner: Could not copy '%s' to '%s'", marker.c_str(), copy.c_str());
    return true;
}

void AnimationCleaner::CleanCharacterAnimations(CKCharacter *character, const std::string &set) {
    DebugLog("Cleaning anims on perso '%s', outputing in folder '%s'...\n", character->GetName(),
             set.c_str());
    // The set names a folder of its own under both trees: a character name
    // such as "..\\Animations\\Hero" would read and overwrite the sources.
    if (!IsPlainAuthoringName(set)) {
        Assert("AnimationCleaner: Refused the animation set '%s': not a folder name", set.c_str());
        return;
    }
    // Whatever the character file brought along must go first, since CleanAnimationFile treats
    // every animation on the character as coming from the file just loaded. Counting down keeps
    // the remaining indexes valid as the list shrinks.
    for (int i = character->GetAnimationCount() - 1; i >= 0; --i)
        if (CKAnimation *animation = character->GetAnimation(i))
            m_Context->DestroyObject(animation);
    if (!PrepareOutputFolder(set))
        return;
    int processed = 0;
    for (const std::string &name : ListAuthoringFiles(m_Context, m_Animations + set + "\\", "*.nmo")) {
        if (!TakesAnimation(character->Name(), Lower(name)))
            continue;
        // A file that fails to load ends this set, but the character's next set is still tried.
        if (!CleanAnimationFile(character, set, name))
            break;
        ++processed;
    }
    // Also reached when files exist but TakesAnimation refuses them all, or when the first one
    // fails to load.
    if (processed == 0)
        Assert("AnimationCleaner: Warning: Character '%s' has no animation. Ignoring.", character->GetName());
}

int AnimationCleaner::StripTracks(CKKeyedAnimation *animation) {
    int removed = 0;
    // Runs backwards because removal shifts later tracks down: after removing track 2 of 0 to 3,
    // the old track 3 sits at 2 and has already been handled.
    for (int i = animation->GetAnimationCount() - 1; i >= 0; --i) {
        CKObjectAnimation *track = animation->GetAnimation(i);
        if (!track)
            continue;
        if (DrivesVisibleMesh(track)) {
            // Detached before it is destroyed, so the animation does not keep a pointer to a dead
            // track.
            animation->RemoveAnimation(track);
            m_Context->DestroyObject(track);
            ++removed;
            continue;
        }
        // Tracks that stay lose their scale and scale axis but keep their other controllers. These
        // deletions are not part of the returned count, which covers whole tracks only.
        if (track->HasScaleController())
            track->DeleteController(CKANIMATION_CONTROLLER_SCL);
        if (track->HasScaleAxisController())
            track->DeleteController(CKANIMATION_CONTROLLER_SCLAXIS);
    }
    return removed;
}

bool AnimationCleaner::CleanAnimationFile(CKCharacter *character, const std::string &set,
                                          const std::string &name) {
    const std::string folder = m_Animations + set + "\\";
    const std::string path = folder + name;
    m_Context->SetAutomaticLoadMode(CKLOAD_OK, CKLOAD_OK, CKLOAD_OK, CKLOAD_OK);
    std::vector<CKObject *> created;
    const std::optional<std::filesystem::path> file = ResolveAuthoringEntry(m_Context, folder, name);
    if (!file || character->LoadAnimationOnCharacter(file->string().c_str(), &created) != CK_OK) {
        Assert("NmoLoad: Could not load file '%s'", path.c_str());
        return false;
    }
    DebugLog("Loaded nmo '%s'\n", path.c_str());
    // Only a warning: the code below copes with none or with several.
    if (character->GetAnimationCount() != 1)
        Assert("Should be 1 anim on perso!");
    // Every animation the file gave is cleaned and leaves the character with
    // it: one left behind would be taken for the next file's own.
    std::vector<CKKeyedAnimation *> animations;
    for (int i = 0; i < character->GetAnimationCount(); ++i)
        if (auto *animation = dynamic_cast<CKKeyedAnimation *>(character->GetAnimation(i)))
            animations.push_back(animation);
    if (animations.empty()) {
        // A file that gave no animation has nothing to clean or save.
        Assert("AnimationCleaner: '%s' holds no animation, skipped", path.c_str());
        // Counts as success, so the caller includes the file in its total and moves on to the next
        // one.
        return true;
    }
    int removed = 0;
    for (CKKeyedAnimation *animation : animations) {
        DebugLog("Cleaning anim '%s'\n", animation->GetName());
        m_Context->OutputToConsoleEx("Perso '%s', anim '%s'...", character->GetName(), animation->GetName());
        removed += StripTracks(animation);
    }
    // Comes after the stripping and before the list of objects to save is built, so that list
    // reflects what is left.
    DestroyUselessObjectAnimations(m_Context);
    std::vector<CKObject *> kept;
    for (CKObject *object : created)
        if (m_Context->GetObject(object->GetID()) == object && !object->IsToBeDeleted())
            kept.push_back(object);
    const std::string output = m_Output + set + "\\" + name;
    const std::optional<std::filesystem::path> target =
        ResolveAuthoringEntry(m_Context, m_Output + set + "\\", name);
    if (!target || m_Context->Save(target->string().c_str(), kept) != CK_OK)
        Assert("AnimationCleaner: Could not save '%s'", output.c_str());
    else
        DebugLog("AnimationCleaner: Cleaned up %i items\n", removed);
    // Must follow the save, which needs the animations alive. It also runs when saving failed, so
    // the next file starts with a character free of these animations. Looping over the separate
    // vector keeps the removals from disturbing the iteration.
    for (CKKeyedAnimation *animation : animations) {
        character->RemoveAnimation(animation);
        m_Context->DestroyObject(animation);
    }
    return true;
}

} // namespace

CKERROR CreateZ_AnimationCleanerProto(CKBehaviorPrototype **prototype);
CKERROR Z_AnimationCleanerCallBack(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorZ_AnimationCleanerDecl() {
    return MorvaneBlockDeclaration("Z_AnimationCleaner",
                                   "Clean animation on the network for all characters and save them under "
                                   "'Animation_Cleaned'",
                                   kAnimationCleanerGuid, "!ArtistTool_Morvane", CKCID_BEOBJECT,
                                   CreateZ_AnimationCleanerProto);
}

CKERROR CreateZ_AnimationCleanerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("AnimationCleaner");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    // The block has no inputs and no execution function; the callback is its only entry point. It
    // is registered for all behavior messages and picks out the one it needs.
    proto->SetBehaviorCallbackFct(Z_AnimationCleanerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

CKERROR Z_AnimationCleanerCallBack(const CKBehaviorContext &behaviorContext) {
    // Only attaching the block to a script starts the work. Other messages, and an attach while
    // the tools are disabled, return at once.
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH || AuthoringToolsDisabled())
        return CK_OK;
    // The whole batch runs inside this call, so the attach does not complete until Run returns.
    AnimationCleaner(behaviorContext.Context).Run();
    return 2;
}
