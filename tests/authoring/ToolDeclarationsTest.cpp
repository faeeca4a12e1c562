/*
 * Compares what the authoring blocks declare with literal expected values, without running a
 * block. The first test hands complete records to the shared ExpectDeclaration; the second
 * compares field by field, because its blocks carry a null author GUID and one has its own
 * version. Scripts refer to blocks by GUID and to parameters by position, so a changed value here
 * means a changed interface.
 */
#include "plugin/authoring/blocks/Blocks.h"

#include "../framework/BlockHarness.h"

#include <memory>

namespace {

using namespace block_harness;

TEST(ToolDeclarations, CleanersAndReplacerAreExact) {
    // The entry for ParamReplacer stops early; the members it leaves out take the defaults of
    // Declaration.
    const Declaration specs[] = {
        {FillBehaviorZ_AnimationCleanerDecl,
         "Z_AnimationCleaner",
         {0x1fda6ee7, 0x6ad836c8},
         "!ArtistTool_Morvane",
         CKCID_BEOBJECT,
         "Clean animation on the network for all characters and save them under 'Animation_Cleaned'",
         {},
         {},
         {},
         {},
         {},
         0,
         CK_BEHAVIORPROTOTYPE_NORMAL,
         "AnimationCleaner"},
        {FillBehaviorParamReplacerDecl,
         "ParamReplacer",
         {0x74134bcf, 0x0eef6d9d},
         "Morvane/Utils",
         CKCID_BEOBJECT,
         "Replace an entity with another",
         {"In"},
         {"Out"},
         {{"Source Entity", CKPGUID_OBJECT, nullptr},
          {"Destination Entity", CKPGUID_OBJECT, nullptr},
          {"Copy Local Matrix?", CKPGUID_BOOL, "TRUE"}},
         {}},
    };
    for (const Declaration &spec : specs)
        ExpectDeclaration(spec);
}

// Three blocks carry the null author GUID; the character cleaner a version of its own.
TEST(ToolDeclarations, BlocksWithTheirOwnAuthorOrVersion) {
    // Holds only what the loop below compares, so outputs and description are not covered.
    // CharacterCleaner has two parameters called "+ Facial Animation" with different defaults,
    // TRUE and FALSE, so position and not name tells them apart.
    struct Case {
        CKObjectDeclaration *(*fill)();
        const char *name;
        CKGUID guid;
        const char *category;
        CK_CLASSID compatible;
        CKDWORD version;
        CKDWORD behaviorFlags;
        std::vector<Param> inParams;
        std::vector<Param> locals;
        std::vector<const char *> inputs;
    } cases[] = {
        {FillBehaviorCharacterCleanerDecl,
         "CharacterCleaner",
         {0x275f50c3, 0x0d572fb7},
         "!ArtistTool_Morvane",
         CKCID_BEOBJECT,
         0x20000,
         0,
         {{"Character Name", CKPGUID_STRING, ""},
          {"Biped", CKPGUID_BOOL, "TRUE"},
          {"+ Facial Animation", CKPGUID_BOOL, "TRUE"},
          {"Animal", CKPGUID_BOOL, "FALSE"},
          {"+ Facial Animation", CKPGUID_BOOL, "FALSE"}},
         {{"Path", CKPGUID_STRING, "Y:\\Programmation\\Resource\\Common\\RMorvaneWork\\Characters\\"},
          {"Extention", CKPGUID_STRING, ".nmo"}},
         {}},
        {FillBehaviorMergeNormalsDecl,
         "MergeNormals",
         {0x1a1b02e6, 0x4dbd39f2},
         "Morvane/Utils",
         CKCID_3DOBJECT,
         0x10000,
         CKBEHAVIOR_TARGETABLE,
         {{"Group", CKPGUID_GROUP, nullptr}, {"Threshold", CKPGUID_FLOAT, "0.001"}},
         {},
         {}},
        {FillBehaviorBinkAnimBlocTesterDecl,
         "BinkAnimBlocTester",
         {0x0c384922, 0x7c436f4a},
         "!ArtistTool_Morvane",
         CKCID_BEOBJECT,
         0x10000,
         0,
         {{"Scene Number", CKPGUID_INT, "11510"},
          {"Scene State", CKPGUID_INT, "0"},
          {"Anim Block", CKPGUID_STRING, "ab11510-01"},
          {"X Pos (optionel)", CKPGUID_INT, "-1"},
          {"Y Pos (optionel)", CKPGUID_INT, "-1"}},
         {{"Bink Path", CKPGUID_STRING, "Y:\\Graphique\\Animes blocs(AB)\\Binks_finaux"}},
         {"Start", "Stop"}},
    };
    for (const Case &c : cases) {
        // The fill function returns an object the caller owns; it is released at the end of each
        // round, and the prototype is used only until then.
        std::unique_ptr<CKObjectDeclaration> od(c.fill());
        EXPECT_STREQ(od->GetName(), c.name);
        EXPECT_EQ(od->GetGuid(), c.guid) << c.name;
        EXPECT_EQ(od->GetAuthorGuid(), CKGUID(0, 0)) << c.name;
        EXPECT_EQ(od->GetVersion(), c.version) << c.name;
        EXPECT_STREQ(od->GetCategory(), c.category) << c.name;
        EXPECT_EQ(od->GetCompatibleClassId(), c.compatible) << c.name;
        CKBehaviorPrototype *proto = od->GetProto();
        // Ends the whole test on a null prototype, since the lines below read through it; later
        // cases then go unchecked.
        ASSERT_NE(proto, nullptr) << c.name;
        EXPECT_STREQ(proto->GetName(), c.name);
        EXPECT_EQ(proto->GetBehaviorFlags(), c.behaviorFlags) << c.name;
        // Turning the expected names into strings makes this compare text and not pointers.
        EXPECT_EQ(std::vector<std::string>(c.inputs.begin(), c.inputs.end()), proto->GetInputs()) << c.name;
        ExpectParams(proto->GetInParameters(), c.inParams, c.name);
        ExpectParams(proto->GetLocalParameters(), c.locals, c.name);
    }
}

} // namespace
