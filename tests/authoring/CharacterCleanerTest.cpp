/*
 * Writes small character files, runs the CharacterCleaner block on them and checks the cleaned
 * character, the returned code and the logged text. CharacterFile() builds the composition text,
 * WriteFile() stores it under the folder in kCharacters, and Clean() gives the file's name without
 * extension to a new block, which loads and cleans it. Results are read back from the shared
 * context through Hero() or a lookup by name and class. The debug log gathers text until Take()
 * empties it, so a test calls Take() first when older messages could mix with the ones it
 * examines.
 */
#include "AuthoringFixture.h"
#include "plugin/authoring/blocks/Blocks.h"

#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKMesh.h"

#include <gmock/gmock.h>

namespace {

// A file below a fixture folder (a path join, which GCC's bounds checks
// follow without the false alarms string concatenation raises here).
std::string Under(const char *folder, const char *file) {
    // The folder may end in a slash: operator/ adds a separator only where one is missing, and
    // generic_string() writes forward slashes on each platform.
    return (std::filesystem::path(folder) / file).generic_string();
}

using authoring_test::AuthoringTest;
using authoring_test::Composition;

// Clean() hands over a bare name such as "Hero", so the block itself has to arrive at this folder
// and the .nmo extension. A file written elsewhere would not be found.
constexpr const char *kCharacters = "Programmation/Resource/Common/RMorvaneWork/Characters/";

// A character file: "Pere" above the root "Hero", then one body part per
// (part, mesh) pair given; every mesh is one triangle.
std::string CharacterFile(const std::vector<std::pair<std::string, std::string>> &parts,
                          bool underPere = true) {
    // The root body part and the character written at the end share the name "Hero", so a lookup
    // must give the class too. With underPere false, Pere is still written but the root has no
    // parent.
    std::string objects = R"({"id": 1, "class": "3D Entity", "name": "Pere"},
        {"id": 2, "class": "Body Part", "name": "Hero")" +
                          std::string(underPere ? R"(, "parent": 1)" : "") + "}";
    // The root is itself listed among the character's body parts, so the list starts with its id 2
    // and later ids can be added with a leading comma.
    std::string ids = "2";
    // Ids 1 to 3 belong to Pere, the root and the character, so the generated ids start above
    // them.
    int id = 10;
    for (const auto &[part, mesh] : parts) {
        // A pair uses up two ids even when it has no mesh: the first pair gets mesh 10 and part
        // 11, the second mesh 12 and part 13. An empty mesh name leaves its id unused and the part
        // without mesh fields.
        const int meshId = id++;
        const int partId = id++;
        if (!mesh.empty())
            objects += ",{\"id\": " + std::to_string(meshId) + R"(, "class": "Mesh", "name": ")" + mesh +
                       R"(", "vertices": [0,0,0, 1,0,0, 0,1,0], "faces": [0,1,2]})";
        objects +=
            ",{\"id\": " + std::to_string(partId) + R"(, "class": "Body Part", "name": ")" + part + "\"" +
            (mesh.empty()
                 ? ""
                 : ", \"meshes\": [" + std::to_string(meshId) + "], \"mesh\": " + std::to_string(meshId)) +
            "}";
        ids += "," + std::to_string(partId);
    }
    objects += R"(,{"id": 3, "class": "Character", "name": "Hero", "root": 2, "bodyparts": [)" + ids + "]}";
    return Composition(objects);
}

class CharacterCleaner : public AuthoringTest {
protected:
    // Runs a new block once and returns its result. The work is started by the CKM_BEHAVIOREDITED
    // callback and not by activating an input, so the parameters must be filled in before that
    // call. The default switches describe a biped with a face.
    CKERROR Clean(const char *name, bool biped = true, bool facial = true, bool animal = false,
                  bool animalFacial = false) {
        m_Declarations.emplace_back(FillBehaviorCharacterCleanerDecl());
        auto *block = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "CharacterCleaner"));
        block->InitFromPrototype(m_Declarations.back()->GetProto());
        block->GetInputParameter(0)->SetStringValue(name);
        // Parameter 0 holds the name, so switch i goes to parameter i + 1: biped to 1, facial to
        // 2, animal to 3 and animalFacial to 4. The order of this array must follow the block's
        // parameters.
        const bool switches[] = {biped, facial, animal, animalFacial};
        for (int i = 0; i < 4; ++i)
            block->GetInputParameter(i + 1)->SetStringValue(switches[i] ? "TRUE" : "FALSE");
        return block->CallCallbackFunction(CKM_BEHAVIOREDITED);
    }
    CKCharacter *Hero() { return Find<CKCharacter>("Hero", CKCID_CHARACTER); }
};

TEST_F(CharacterCleaner, ABipedGetsItsFaceAttachedAndItsHelpersRemoved) {
    WriteFile(Under(kCharacters, "Hero.nmo"), CharacterFile({{"Hero_M_Base", "Hero_M_Base_Mesh"},
                                                             {"Hero_E_Base", "Hero_E_Base_Mesh"},
                                                             {"RefFloor", ""},
                                                             {"Hero_M_New", "Hero_M_New_Mesh"},
                                                             {"Hero_M_Ox", "Hero_M_Ox_Mesh"},
                                                             {"Hero_M_Roar", "Hero_M_Roar_Mesh"},
                                                             {"Hero_M_Silence", "Hero_M_Silence_Mesh"},
                                                             {"Hero_M_Church", "Hero_M_Church_Mesh"},
                                                             {"Hero_E_Closed", "Hero_E_Closed_Mesh"},
                                                             {"Hero_E_Normal", "Hero_E_Normal_Mesh"},
                                                             {"Hero_Dummy01", "Dummy Mesh"},
                                                             {"Hero_Arm", "Arm Bone"},
                                                             {"Bip01 Neck", "Neck Mesh"},
                                                             {"Bip01 Head", "Head Mesh"}}));
    EXPECT_EQ(Clean("Hero"), CK_OK);
    CKCharacter *hero = Hero();
    ASSERT_NE(hero, nullptr);
    // The mouth base keeps its own mesh and takes those of New, Ox, Roar, Silence and Church, 1 +
    // 5 = 6. The eye base takes Closed and Normal, 1 + 2 = 3.
    EXPECT_EQ(hero->GetBodyPartByName("Hero_M_Base")->GetMeshCount(), 6);
    EXPECT_EQ(hero->GetBodyPartByName("Hero_E_Base")->GetMeshCount(), 3);
    for (const char *gone : {"Hero_M_New", "Hero_E_Closed", "Hero_Dummy01"})
        EXPECT_EQ(hero->GetBodyPartByName(gone), nullptr) << gone;
    // Detaching a bone's mesh is not enough: it must have left the context as well.
    EXPECT_EQ(m_Context.GetObjectByNameAndClass("Arm Bone", CKCID_MESH), nullptr);
    CKBodyPart *floor = hero->GetBodyPartByName("RefFloor");
    EXPECT_EQ(hero->GetFloorReferenceObject(), floor);
    EXPECT_FALSE(floor->IsVisible());
    auto *front = Find<CK3dEntity>("Hero_FrontOfHead", CKCID_3DENTITY);
    ASSERT_NE(front, nullptr);
    // The new entity hangs from the neck and not from the head, although the file holds both
    // parts.
    EXPECT_EQ(front->GetParent(), hero->GetBodyPartByName("Bip01 Neck"));
    EXPECT_FALSE(front->IsVisible());
    EXPECT_THAT(m_Context.TakeConsoleLines(), testing::Contains("CharacterCleaner: cleaning completed"));
}

// The default switches ask for a face, yet a file without a single face part passes as long as
// RefFloor is there. The second file differs only in the root's missing parent, and that alone
// makes the block refuse it.
TEST_F(CharacterCleaner, AFacelessCharacterNeedsOnlyItsFloorReference) {
    WriteFile(Under(kCharacters, "Hero.nmo"), CharacterFile({{"RefFloor", ""}}));
    EXPECT_EQ(Clean("Hero"), CK_OK);
    WriteFile(Under(kCharacters, "Lost.nmo"), CharacterFile({{"RefFloor", ""}}, false));
    m_Debug.Take();
    EXPECT_EQ(Clean("Lost"), CKBR_PARAMETERERROR);
    EXPECT_THAT(m_Debug.Take(), testing::HasSubstr("Hero BodyPart is not a child of Pere!"));
}

// Both files hold some face parts, and then the rest of the set is required, unlike for the
// faceless character above. The biped lacks the floor, Church and Normal; the animal has no eye
// parts, so the eye base is reported both as a body part and as a mesh.
TEST_F(CharacterCleaner, TheIntegrityReportListsEveryMissingPartAndMesh) {
    struct Case {
        const char *file;
        bool biped;
        std::vector<std::pair<std::string, std::string>> parts;
        const char *missing;
    } cases[] = {
        {"Biped.nmo",
         true,
         {{"Hero_M_Base", "Hero_M_Base_Mesh"},
          {"Hero_E_Base", "Hero_E_Base_Mesh"},
          {"Hero_M_New", "Hero_M_New_Mesh"},
          {"Hero_M_Ox", "Hero_M_Ox_Mesh"},
          {"Hero_M_Roar", "Hero_M_Roar_Mesh"},
          {"Hero_M_Silence", "Hero_M_Silence_Mesh"},
          {"Hero_E_Closed", "Hero_E_Closed_Mesh"}},
         "RefFloor (BodyPart) not found.\n_M_Church_Mesh (Mesh) not found.\n_E_Normal_Mesh (Mesh) not "
         "found.\n"},
        {"Animal.nmo",
         false,
         {{"Hero_M_Base", "Hero_M_Base_Mesh"},
          {"RefFloor", ""},
          {"Hero_M_OpenMedium", "Hero_M_OpenMedium_Mesh"},
          {"Hero_M_OpenLarge", "Hero_M_OpenLarge_Mesh"},
          {"Hero_M_Silence", "Hero_M_Silence_Mesh"}},
         "_E_Base (BodyPart) not found.\n_E_Base_Mesh (Mesh) not found.\n_E_Normal_Mesh (Mesh) not found.\n"
         "_E_Closed_Mesh (Mesh) not found.\n"},
    };
    for (const Case &c : cases) {
        WriteFile(Under(kCharacters, c.file), CharacterFile(c.parts));
        // Drops the four characters of ".nmo": "Biped.nmo" has nine, so the first five, "Biped",
        // remain.
        const std::string name = std::string(c.file).substr(0, std::string(c.file).size() - 4);
        m_Debug.Take();
        // One flag drives the four switches: true gives a biped with a face, false an animal with
        // a face, so the combination is consistent in both cases.
        EXPECT_EQ(Clean(name.c_str(), c.biped, c.biped, !c.biped, !c.biped), CKBR_PARAMETERERROR) << c.file;
        // The heading before the list and the extra line break after it pin both ends, so an entry
        // too many fails the test just like a missing one.
        EXPECT_THAT(m_Debug.Take(),
                    testing::HasSubstr(std::string("Assert: Character Cleaner Integrity check "
                                                   "failed : \n") +
                                       c.missing + "\n"))
            << c.file;
    }
}

// Contradictory switches are reported but still return CK_OK, whereas a bad name returns an error
// code. The report text is therefore the only sign of the first three refusals.
TEST_F(CharacterCleaner, InconsistentSwitchesAndBadNamesLoadNothing) {
    WriteFile(Under(kCharacters, "Hero.nmo"), CharacterFile({{"RefFloor", ""}}));
    struct Case {
        const char *name;
        bool biped, facial, animal, animalFacial;
        CKERROR result;
        const char *report;
    } cases[] = {
        {"Hero", false, true, false, false, CK_OK, "without being a Biped"},
        {"Hero", false, false, false, true, CK_OK, "without being an Animal"},
        {"Hero", true, false, true, false, CK_OK, "a Biped and an Animal at the same time!"},
        {"", true, true, false, false, CKBR_PARAMETERERROR, "You must specify the path"},
        {"..\\..\\Hero", true, true, false, false, CKBR_OWNERERROR, "Could not open specified character"},
        {"Hero", false, false, false, false, CKBR_PARAMETERERROR, ""},
    };
    for (const Case &c : cases) {
        m_Debug.Take();
        EXPECT_EQ(Clean(c.name, c.biped, c.facial, c.animal, c.animalFacial), c.result) << c.report;
        EXPECT_THAT(m_Debug.Take(), testing::HasSubstr(c.report));
    }
    // The cases share one context and nothing is cleared between them, so a single count after the
    // loop covers the six runs.
    EXPECT_EQ(m_Context.GetObjectsCountByClassID(CKCID_CHARACTER), 1) << "only the last case loads";
}

} // namespace
