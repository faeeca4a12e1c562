/*
 * Checks the table of blocks and the declarations registered from it. The table must number its
 * entries from 1 without gaps and use each name once, and an entry that can be built must declare
 * the name it is listed under. Registration must be repeatable, and a prototype that cannot be
 * created must come back as an error code with the pointer left null.
 */
#include "plugin/framework/BlockRegistry.h"

#include "engine/CKAll.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKPluginManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(BlockRegistryTest, HoldsEveryPositionOnceInOrder) {
    const auto blocks = GetBlockRegistrations();
    ASSERT_EQ(static_cast<int>(blocks.size()), kBlockCount);
    std::set<std::string> names;
    for (int i = 0; i < kBlockCount; ++i) {
        // Positions count from 1 and indexes from 0, so blocks[5] has position 6.
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)].position, i + 1);
        // insert reports false in second when the name is already in the set, which catches
        // duplicates.
        EXPECT_TRUE(names.insert(blocks[static_cast<std::size_t>(i)].name).second)
            << blocks[static_cast<std::size_t>(i)].name;
    }
    EXPECT_STREQ(blocks[0].name, "ScreenMappingV2");
    EXPECT_STREQ(blocks[5].name, "Morvane2 Boot");
    EXPECT_STREQ(blocks[171].name, "UnusedFileDetector");
}

TEST(BlockRegistryTest, EachBuiltBlockDeclaresItsOwnName) {
    for (const BlockRegistration &block : GetBlockRegistrations()) {
        // An entry without a fill function has a place in the table but nothing to build, so it is
        // passed over.
        if (!block.fill)
            continue;
        std::unique_ptr<CKObjectDeclaration> declaration(block.fill());
        ASSERT_NE(declaration, nullptr) << block.name;
        EXPECT_STREQ(declaration->GetName(), block.name);
    }
}

TEST(BlockRegistryTest, RegisteringAgainGivesTheSameDeclarations) {
    XObjectDeclarationArray first;
    XObjectDeclarationArray second;
    RegisterMorvaneBlocks(&first);
    RegisterMorvaneBlocks(&second);
    ASSERT_EQ(first.Size(), second.Size());
    // Without this, two empty arrays would pass, as the loop would compare nothing.
    ASSERT_GE(first.Size(), 1);
    for (int i = 0; i < first.Size(); ++i) {
        EXPECT_STREQ(first[i]->GetName(), second[i]->GetName());
        EXPECT_EQ(first[i]->GetGuid(), second[i]->GetGuid());
        EXPECT_STREQ(first[i]->GetCategory(), second[i]->GetCategory());
    }
}

TEST(BlockRegistryTest, APrototypeThatCannotBeMadeIsReported) {
    CKObjectDeclaration *boot = nullptr;
    XObjectDeclarationArray declarations;
    RegisterMorvaneBlocks(&declarations);
    for (int i = 0; i < declarations.Size(); ++i)
        if (std::string(declarations[i]->GetName()) == "Morvane2 Boot")
            boot = declarations[i];
    ASSERT_NE(boot, nullptr);
    // Switched on only after the declarations exist, so that just the creation function meets the
    // failure.
    CKSetPrototypeCreationFailure(true);
    CKBehaviorPrototype *proto = nullptr;
    EXPECT_EQ(boot->GetCreationFunction()(&proto), CKERR_OUTOFMEMORY);
    CKSetPrototypeCreationFailure(false);
    EXPECT_EQ(proto, nullptr);
}

TEST(BlockRegistryTest, TheInfoRecordIsTheSameWhateverTheIndex) {
    CKPluginInfo *first = GetMorvanePluginInfo(0);
    CKPluginInfo *other = GetMorvanePluginInfo(7);
    // The pointers are compared: both indexes must give the very same record, not an equal copy.
    EXPECT_EQ(first, other);
    EXPECT_EQ(other->m_GUID, CKGUID(0x3ea45133, 0x41a829e2));
    EXPECT_EQ(other->m_Version, 0x10000u);
}

} // namespace
