// "CharacterCleaner": loads a character exported from the modelling package
// and prepares it for the game when its parameters are edited: naming rules
// checked, facial shapes attached to the mouth and eye bases, materials
// normalised, helper parts removed, face seams welded, a front-of-head frame
// added and the whole scaled to engine units.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/MaterialCleanUp.h"
#include "plugin/authoring/MergeNormals.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderContext.h"

#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Imports one character file when the block's parameters are edited; the execution function itself
// does nothing. The callback builds the file name, rejects contradictory switches, loads the
// objects into the current level and hands the character to CleanCharacter. There the integrity
// check comes first, and its result code decides whether face shapes are attached. The later
// passes depend on order: shape meshes must reach the mouth and eye bases before the parts that
// carried them are destroyed, and normals are welded once the leftover parts are gone.
constexpr CKGUID kCharacterCleanerGuid{0x275f50c3, 0x0d572fb7};
constexpr CKDWORD kCharacterLoadFlags = CK_LOAD_AUTOMATICMODE | CK_LOAD_GEOMETRY | CK_LOAD_ANIMATION;
constexpr float kUnit = 0.01f;
constexpr float kFaceSeam = 0.001f;
constexpr std::size_t kReportMax = 16 * 1024;
// CheckIntegrity returns 0 to 3 for a usable character, so 4 is the first value free to mean
// failure.
constexpr int kResultErrors = 4;

using Names = std::span<const char *const>;

// The order matters: CheckIntegrity treats index 0 as the mouth base and index 1 as the eye base,
// and waives exactly these two for a character without a face.
constexpr const char *kMandatoryParts[] = {"_M_Base", "_E_Base", "RefFloor"};
constexpr const char *kBipedMeshes[] = {"_M_New_Mesh",     "_M_Ox_Mesh",     "_M_Roar_Mesh",
                                        "_M_Silence_Mesh", "_M_Church_Mesh", "_E_Closed_Mesh",
                                        "_E_Normal_Mesh"};
constexpr const char *kAnimalMeshes[] = {"_M_Base_Mesh",    "_M_OpenMedium_Mesh", "_M_OpenLarge_Mesh",
                                         "_M_Silence_Mesh", "_E_Base_Mesh",       "_E_Normal_Mesh",
                                         "_E_Closed_Mesh"};
// The position in this list is the slot a mesh gets in AttachFaceShapes, and so the order in which
// it is added to the mouth base. Reordering the entries changes the mesh order on cleaned
// characters.
constexpr const char *kBipedMouths[] = {"_M_New_Mesh", "_M_Ox_Mesh", "_M_Roar_Mesh", "_M_Silence_Mesh",
                                        "_M_Church_Mesh"};
constexpr const char *kAnimalMouths[] = {"_M_OpenMedium_Mesh", "_M_OpenLarge_Mesh", "_M_OpenTongueShort_Mesh",
                                         "_M_OpenTongueLongue_Mesh", "_M_Silence_Mesh"};
constexpr const char *kEyes[] = {"_E_Closed_Mesh",   "_E_Angry_Mesh",       "_E_Closed_R_Mesh",
                                 "_E_Closed_L_Mesh", "_E_Normal_Mesh",      "_E_Surprised_Mesh",
                                 "_E_Sad_Mesh",      "_E_AngryClosed_Mesh", "_E_SurprisedClosed_Mesh",
                                 "_E_SadClosed_Mesh"};
// Parts destroyed after their meshes have gone to the bases. The names have no "_Mesh" suffix
// because they are compared with part names, not mesh names.
constexpr const char *kBipedShapeParts[] = {
    "_M_New",      "_M_Ox",        "_M_Roar",  "_M_Silence",     "_M_Church",
    "FloorRef",    "_E_Closed",    "_E_Angry", "_E_Closed_R",    "_E_Closed_L",
    "_E_Normal",   "_E_Surprised", "_E_Sad",   "_E_AngryClosed", "_E_SurprisedClosed",
    "_E_SadClosed"};
constexpr const char *kAnimalShapeParts[] = {
    "_M_Open",    "_M_OpenMedium", "_M_OpenLarge", "_M_OpenTongueShort", "_M_OpenTongueLongue",
    "_M_Silence", "FloorRef",      "_E_Closed",    "_E_Normal"};

bool Contains(std::string_view name, std::string_view pattern) {
    return name.find(pattern) != std::string_view::npos;
}

// The first pattern the name ends with, or -1.
int FirstEnding(std::string_view name, Names patterns) {
    // Patterns are tried in list order, so the first match wins. With kEyes, "Bob_E_Closed_R_Mesh"
    // gives 2: it does not end with "_E_Closed_Mesh" or "_E_Angry_Mesh".
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (NameEndsWith(name, patterns[i]))
            return int(i);
    return -1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts keep characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Copies the pointers into a separate list, so that callers can destroy parts while looping
// without disturbing their own iteration. Null entries are left out.
std::vector<CKBodyPart *> BodyParts(CKCharacter *character) {
    std::vector<CKBodyPart *> parts;
    for (int i = 0; i < character->GetBodyPartCount(); ++i)
        if (CKBodyPart *part = character->GetBodyPart(i))
            parts.push_back(part);
    return parts;
}

// Collects which mandatory parts and meshes exist, then reports the absent ones together in one
// message. Apart from setting the floor reference it changes nothing on the character. The result
// encodes kind and face, or is kResultErrors.
int CheckIntegrity(CKCharacter *character, Names meshPatterns, bool biped) {
    bool mouthBase = false, eyeBase = false;
    std::vector<bool> partFound(std::size(kMandatoryParts)), meshFound(meshPatterns.size());
    int partRecords = 0, meshRecords = 0;
    for (CKBodyPart *part : BodyParts(character)) {
        // The part that bears the character's exact name is the root. It must hang under an entity
        // called "Pere", otherwise the check stops at once; its own meshes are not examined.
        if (part->Name() == character->Name()) {
            CK3dEntity *parent = part->GetParent();
            if (!parent || parent->Name() != "Pere") {
                Assert("Character Cleaner Integrity check failed : \n%s BodyPart is not a child of Pere!",
                       part->GetName());
                return kResultErrors;
            }
            continue;
        }
        if (const int pattern = FirstEnding(part->Name(), kMandatoryParts); pattern >= 0) {
            mouthBase = mouthBase || pattern == 0;
            eyeBase = eyeBase || pattern == 1;
            // The mandatory check accepts any name with this ending, but the floor reference needs
            // the exact name: "Bob_RefFloor" counts as found without being set as the reference.
            if (part->Name() == "RefFloor") {
                DebugLog("Floor reference was found\n");
                character->SetFloorReferenceObject(part);
            }
            DebugLog("Found mandatory part %s (%s)\n", part->GetName(), kMandatoryParts[pattern]);
            // Counts matches, not distinct patterns, so a duplicate uses up one of the three
            // places. A further match is reported and not recorded.
            if (partRecords++ < 3)
                partFound[std::size_t(pattern)] = true;
            else
                Assert("Cleaner: Error: Too many parts.");
        }
        for (int m = 0; m < part->GetMeshCount(); ++m) {
            CKMesh *mesh = part->GetMesh(m);
            const int pattern = mesh ? FirstEnding(mesh->Name(), meshPatterns) : -1;
            if (pattern < 0)
                continue;
            DebugLog("In part %s, found mandatory mesh %s (%s)\n", part->GetName(), mesh->GetName(),
                     meshPatterns[std::size_t(pattern)]);
            if (meshRecords++ < 7)
                meshFound[std::size_t(pattern)] = true;
            else
                Assert("Cleaner: Error: Too many meshes.");
        }
    }
    // A character with neither base is accepted as having no face: its missing bases and face
    // meshes are not errors, though RefFloor is still required. With just one base, the other is
    // reported missing.
    const bool faceless = !mouthBase && !eyeBase;
    std::string report;
    const auto missing = [&](const char *pattern, const char *kind) {
        // The limit is tested before appending, so the last line may run past it; the substr below
        // trims the excess.
        if (report.size() < kReportMax)
            report += std::string(pattern) + " (" + kind + ") not found.\n";
    };
    for (std::size_t i = 0; i < partFound.size(); ++i)
        if (!partFound[i] && !(faceless && i < 2))
            missing(kMandatoryParts[i], "BodyPart");
    for (std::size_t i = 0; i < meshFound.size(); ++i)
        if (!meshFound[i] && !faceless)
            missing(meshPatterns[i], "Mesh");
    if (!report.empty()) {
        Assert("Character Cleaner Integrity check failed : \n%s", report.substr(0, kReportMax).c_str());
        return kResultErrors;
    }
    // Bit 1 marks an animal and bit 0 a missing face: biped with face 0, biped without 1, animal
    // with face 2, animal without 3.
    return (biped ? 0 : 2) + (faceless ? 1 : 0);
}

CKBodyPart *LastEndingWith(CKCharacter *character, const char *pattern) {
    CKBodyPart *found = nullptr;
    for (CKBodyPart *part : BodyParts(character))
        if (NameEndsWith(part->Name(), pattern))
            found = part;
    return found;
}

// Adds the found shapes to a base in slot order, skipping empty slots. The base's current mesh is
// the yardstick: each shape should have the same vertex and face counts. A difference is reported,
// but the shape is still attached.
void AttachShapes(CKContext *context, CKBodyPart *base, const std::vector<CKMesh *> &slots) {
    if (!base)
        return;
    CKMesh *neutral = base->GetCurrentMesh();
    const int vertices = neutral ? neutral->GetVertexCount() : 0;
    const int faces = neutral ? neutral->GetFaceCount() : 0;
    CKLevel *level = context->GetCurrentLevel();
    for (CKMesh *shape : slots) {
        if (!shape)
            continue;
        if (shape->GetVertexCount() != vertices || shape->GetFaceCount() != faces)
            Assert("Mesh '%s': Incorrect number of vertex and/or faces!", shape->GetName());
        base->AddMesh(shape);
        shape->ApplyGlobalMaterial(nullptr);
        // From here the shape is reached through the base that holds it, and no longer needs its
        // own place in the level.
        if (level)
            level->RemoveObject(shape);
    }
}

// Sorts the meshes of the whole character into mouth and eye slots by name ending, then attaches
// each set to its base. All parts are scanned before anything is attached, so the mesh lists do
// not grow during the loop. If two meshes match one slot, the later one replaces the earlier.
void AttachFaceShapes(CKContext *context, CKCharacter *character, Names mouths) {
    CKBodyPart *mouthBase = LastEndingWith(character, "_M_Base");
    CKBodyPart *eyeBase = LastEndingWith(character, "_E_Base");
    std::vector<CKMesh *> mouthSlots(mouths.size()), eyeSlots(std::size(kEyes));
    for (CKBodyPart *part : BodyParts(character))
        for (int m = 0; m < part->GetMeshCount(); ++m) {
            CKMesh *mesh = part->GetMesh(m);
            if (!mesh)
                continue;
            if (const int slot = FirstEnding(mesh->Name(), mouths); slot >= 0)
                mouthSlots[std::size_t(slot)] = mesh;
            if (const int slot = FirstEnding(mesh->Name(), kEyes); slot >= 0)
                eyeSlots[std::size_t(slot)] = mesh;
        }
    AttachShapes(context, mouthBase, mouthSlots);
    AttachShapes(context, eyeBase, eyeSlots);
}

// The mesh is fetched and destroyed first, because the part is needed to reach it. Other meshes of
// the part are not touched.
void DestroyPart(CKContext *context, CKBodyPart *part) {
    if (CKMesh *mesh = part->GetCurrentMesh())
        context->DestroyObject(mesh);
    context->DestroyObject(part);
}

// Strips material channels, normalises materials and destroys "Bone" meshes on every part, then
// destroys the shape parts. It must follow AttachFaceShapes, which finds the shape meshes through
// these parts.
void CleanPartsAndMeshes(CKContext *context, CKCharacter *character, bool biped) {
    const std::vector<CKBodyPart *> parts = BodyParts(character);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        CKBodyPart *part = *it;
        // From the last mesh: a destroyed mesh must not hide the next one.
        for (int m = part->GetMeshCount() - 1; m >= 0; --m) {
            CKMesh *mesh = part->GetMesh(m);
            if (!mesh)
                continue;
            // Counting down keeps the remaining indices valid after each removal.
            for (int channel = mesh->GetChannelCount() - 1; channel >= 0; --channel)
                mesh->RemoveChannel(channel);
            NormaliseMeshMaterials(mesh, true, "CleanMeshMaterialAndTexture: NULL Material detected");
            if (Contains(mesh->Name(), "Bone"))
                context->DestroyObject(mesh);
        }
        const Names shapes = biped ? Names(kBipedShapeParts) : Names(kAnimalShapeParts);
        // Just the part is destroyed, unlike in DestroyPart: its mesh may by now be a shape on the
        // mouth or eye base.
        if (FirstEnding(part->Name(), shapes) >= 0)
            context->DestroyObject(part);
    }
}

// Destroys modelling helpers and face parts that are neither base, along with their current mesh.
// It takes a new list of parts because CleanPartsAndMeshes has already destroyed some.
void RemoveHelperBodyParts(CKContext *context, CKCharacter *character) {
    const std::vector<CKBodyPart *> parts = BodyParts(character);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const std::string &name = (*it)->Name();
        // A name containing "_E_" is judged as an eye part, and the "_M_" rule applies to the
        // rest. "Bob_E_Base" and "Bob_M_Base" stay, while "Bob_M_Teeth" goes.
        const bool faceLeftover = Contains(name, "_E_")
                                      ? !NameEndsWith(name, "_E_Base")
                                      : Contains(name, "_M_") && !NameEndsWith(name, "_M_Base");
        // "_Eye_Left" does not contain "_E_", so the eyeballs escape the rule above and need their
        // own test. They are removed only when they have no current mesh.
        const bool emptyEye =
            (NameEndsWith(name, "_Eye_Right") || NameEndsWith(name, "_Eye_Left")) && !(*it)->GetCurrentMesh();
        if (Contains(name, "dummy") || Contains(name, "Dummy") || NameEndsWith(name, "Nub") || faceLeftover ||
            emptyEye)
            DestroyPart(context, *it);
    }
}

// Returns the first matching part that has at least one mesh, since a base without geometry offers
// no normals to weld.
CKBodyPart *FaceBase(CKCharacter *character, const char *marker, const char *base) {
    for (CKBodyPart *part : BodyParts(character))
        if (Contains(part->Name(), marker) && part->GetMeshCount() > 0 && NameEndsWith(part->Name(), base))
            return part;
    return nullptr;
}

// Clearing first lets MergeFaceNormals reuse one group for both welds. A null part is reported and
// the other one is still added.
void FillGroup(CKGroup *group, CKBodyPart *first, CKBodyPart *second) {
    group->Clear();
    for (CKBodyPart *part : {first, second})
        if (!part || group->AddObject(part) != CK_OK)
            Assert("Insert in group failed");
}

// Welds the mouth against root and eyes, then the eyes against root and mouth. The second weld
// therefore sees the normals the first one left on the mouth. Without both bases nothing is
// welded.
void MergeFaceNormals(CKContext *context, CKCharacter *character) {
    CKBodyPart *root = nullptr;
    // The first part whose name equals the character's wins. Case is ignored here, whereas
    // CheckIntegrity compares exactly.
    for (CKBodyPart *part : BodyParts(character))
        if (!root && EqualNoCase(part->Name(), character->Name()))
            root = part;
    if (!root)
        Assert("Can't find root object named '%s'", character->GetName());
    auto *group = static_cast<CKGroup *>(
        context->CreateObject(CKCID_GROUP, "CharacterClean Temp Group1", CK_OBJECTCREATION_DYNAMIC));
    CKBodyPart *mouth = FaceBase(character, "_M_", "_M_Base");
    CKBodyPart *eyes = FaceBase(character, "_E_", "_E_Base");
    if (mouth && eyes) {
        FillGroup(group, root, eyes);
        DebugLog("Bouche: %i vertex changed\n", MergeNormals(mouth, group, kFaceSeam));
        FillGroup(group, root, mouth);
        DebugLog("Yeux: %i vertex changed\n", MergeNormals(eyes, group, kFaceSeam));
    }
    // Reached on both paths, so the temporary group does not outlive the call.
    context->DestroyObject(group);
}

// Creates a hidden frame, "Bob_FrontOfHead" for a character "Bob", at the head's position and
// orientation. Characters lacking either of the two Bip01 parts get no frame.
void AddFrontOfHeadFrame(CKContext *context, CKCharacter *character) {
    CKBodyPart *head = character->GetBodyPartByName("Bip01 Head");
    CKBodyPart *neck = character->GetBodyPartByName("Bip01 Neck");
    if (!head || !neck)
        return;
    auto *frame = static_cast<CK3dEntity *>(context->CreateObject(
        CKCID_3DENTITY, character->Name() + "_FrontOfHead", CK_OBJECTCREATION_USECURRENT));
    frame->Show(CKHIDE);
    frame->SetFlags(CK_3DENTITY_FRAME);
    if (CKLevel *level = context->GetCurrentLevel())
        level->AddObject(frame);
    // The neck is the parent while the head is just the reference for the pose below. The frame
    // thus starts aligned with the head but afterwards follows the neck.
    frame->SetParent(neck, true);
    const VxVector origin(0.0f, 0.0f, 0.0f), dir(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f),
        right(1.0f, 0.0f, 0.0f);
    frame->SetPosition(&origin, head, false);
    frame->SetOrientation(&dir, &up, &right, head, false);
}

// The members follow the order of input parameters 1 to 4, on which the brace initialisation in
// the callback relies. The two facial switches serve only the consistency test; whether a face is
// processed depends on the parts found.
struct Switches {
    bool biped = false, bipedFacial = false, animal = false, animalFacial = false;
};

// The report of the first inconsistency, or null.
const char *Inconsistency(const Switches &s) {
    if (s.bipedFacial && !s.biped)
        return "CharacterCleaner: Aborting, character cannot have Biped Facial Animations without being a "
               "Biped";
    if (s.animalFacial && !s.animal)
        return "CharacterCleaner: Aborting, character cannot have Animal Facial Animations without being an "
               "Animal";
    if (s.biped && s.animal)
        return "CharacterCleaner: Aborting, character cannot be a Biped and an Animal at the same time!";
    return nullptr;
}

bool InputBool(const CKBehavior *behavior, int index) {
    // Starts at zero so that the switch reads as false if the call writes nothing.
    CKBOOL value = 0;
    behavior->GetInputParameterValue(index, &value);
    return value != 0;
}

std::string LocalText(const CKBehavior *behavior, int index) {
    const CKParameterLocal *parameter = behavior->GetLocalParameter(index);
    return parameter ? parameter->GetStringValue() : std::string();
}

// Adds every loaded object to the current level, if there is one, and returns the character; with
// several in the file the last wins. On failure it returns null and sets error, which is otherwise
// left alone. Objects loaded without a character stay in the level.
CKCharacter *LoadCharacter(CKContext *context, const std::string &file, CKERROR &error) {
    std::vector<CKObject *> loaded;
    const std::optional<std::filesystem::path> path = ResolveAuthoringPath(context, file);
    if (!path || context->Load(path->string().c_str(), &loaded, kCharacterLoadFlags) != CK_OK) {
        Assert("CharacterCleanerV2 : Could not open specified character '%s'", file.c_str());
        error = CKBR_OWNERERROR;
        return nullptr;
    }
    CKCharacter *character = nullptr;
    CKLevel *level = context->GetCurrentLevel();
    for (CKObject *object : loaded) {
        if (level)
            level->AddObject(object);
        if (object->IsInstanceOf(CKCID_CHARACTER))
            character = static_cast<CKCharacter *>(object);
    }
    if (!character) {
        context->OutputToConsole("CharacterCleaner: No character!", true);
        error = CKBR_PARAMETERERROR;
    }
    return character;
}

// Runs the passes in their required order. Scale and position are set before the check, so a
// rejected character remains loaded and already scaled, but nothing has been destroyed yet.
CKERROR CleanCharacter(CKContext *context, CKCharacter *character, const Switches &switches) {
    context->OutputToConsoleEx("CharacterCleaner: cleaning character '%s' in progress...",
                               character->GetName());
    const VxVector size(kUnit, kUnit, kUnit), origin(0.0f, 0.0f, 0.0f);
    // A height of 180 units becomes 1.8.
    character->SetScale(&size, false, true);
    character->SetPosition(&origin);
    // With neither switch set the result stays kResultErrors, and the character is refused.
    // Inconsistency has already excluded both being set.
    int result = switches.biped ? CheckIntegrity(character, kBipedMeshes, true) : kResultErrors;
    if (switches.animal)
        result = CheckIntegrity(character, kAnimalMeshes, false);
    if (result == kResultErrors) {
        context->OutputToConsole("CharacterCleaner: Errors found. Character is not cleanable.", true);
        return CKBR_PARAMETERERROR;
    }
    // Results 1 and 3 mean no face, so there is nothing to attach.
    if (result == 0)
        AttachFaceShapes(context, character, kBipedMouths);
    else if (result == 2)
        AttachFaceShapes(context, character, kAnimalMouths);
    CleanPartsAndMeshes(context, character, switches.biped);
    RemoveHelperBodyParts(context, character);
    MergeFaceNormals(context, character);
    AddFrontOfHeadFrame(context, character);
    for (CKBodyPart *part : BodyParts(character))
        if (!part->GetCurrentMesh())
            part->Show(CKHIDE);
    context->OutputToConsole("CharacterCleaner: cleaning completed", true);
    return CK_OK;
}

} // namespace

CKERROR CreateCharacterCleanerProto(CKBehaviorPrototype **prototype);
CKERROR CharacterCleanerCallBack(const CKBehaviorContext &behaviorContext);
int CharacterCleanerBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorCharacterCleanerDecl() {
    CKObjectDeclaration *od = MorvaneBlockDeclaration(
        "CharacterCleaner", "To be executed once on a newly imported character to set defaults",
        kCharacterCleanerGuid, "!ArtistTool_Morvane", CKCID_BEOBJECT, CreateCharacterCleanerProto);
    od->SetAuthorGuid(CKGUID(0, 0));
    od->SetVersion(0x20000);
    return od;
}

CKERROR CreateCharacterCleanerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("CharacterCleaner");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareSetting("Path", CKPGUID_STRING,
                          "Y:\\Programmation\\Resource\\Common\\RMorvaneWork\\Characters\\");
    proto->DeclareSetting("Extention", CKPGUID_STRING, ".nmo");
    // Two inputs share the name "+ Facial Animation", so the callback reads inputs by index.
    // Changing this order means changing those indices too.
    proto->DeclareInParameter("Character Name", CKPGUID_STRING, "");
    proto->DeclareInParameter("Biped", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("+ Facial Animation", CKPGUID_BOOL, "TRUE");
    proto->DeclareInParameter("Animal", CKPGUID_BOOL, "FALSE");
    proto->DeclareInParameter("+ Facial Animation", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(CharacterCleanerBehavior);
    proto->SetBehaviorCallbackFct(CharacterCleanerCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int CharacterCleanerBehavior(const CKBehaviorContext &) {
    return CKBR_OK;
}

// Registered for all behaviour messages, but acts only on an edit and only while the authoring
// tools are enabled. Contradictory switches are reported and end the call with CK_OK, before
// anything is loaded.
CKERROR CharacterCleanerCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIOREDITED || AuthoringToolsDisabled())
        return CK_OK;
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    const std::string name = InputText(behavior, 0);
    // The three pieces are joined without a separator, so the path setting must end with a
    // backslash and the extension must include its dot.
    const std::string file = LocalText(behavior, 0) + name + LocalText(behavior, 1);
    const Switches switches{InputBool(behavior, 1), InputBool(behavior, 2), InputBool(behavior, 3),
                            InputBool(behavior, 4)};
    if (const char *report = Inconsistency(switches)) {
        Assert("%s", report);
        return CK_OK;
    }
    if (name.empty()) {
        Assert("CharacterCleaner : You must specify the path to the character you want to clean");
        return CKBR_PARAMETERERROR;
    }
    CKERROR error = CK_OK;
    CKCharacter *character = LoadCharacter(context, file, error);
    if (!character)
        return error;
    if (CKRenderContext *render = context->GetPlayerRenderContext())
        render->Render(0);
    return CleanCharacter(context, character, switches);
}
