// What the authoring tools need of the engine: save settings recorded in the
// files, and a callback that clears the whole context.

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

TEST(SaveSettings, AWriteModeAndCompressionLevelAreRecordedInTheSavedText) {
    CKContext context;
    std::vector<CKObject *> objects{context.CreateObject(CKCID_GROUP, "G")};
    nlohmann::json plain = nlohmann::json::parse(context.SaveToText(objects));
    EXPECT_FALSE(plain.contains("writeMode"));
    context.SetFileWriteMode(12);
    context.SetCompressionLevel(4);
    nlohmann::json saved = nlohmann::json::parse(context.SaveToText(objects));
    EXPECT_EQ(saved["writeMode"], 12);
    EXPECT_EQ(saved["compression"], 4);
    EXPECT_EQ(context.GetFileWriteMode(), 12u);
    EXPECT_EQ(context.GetCompressionLevel(), 4);
}

int g_Attached = 0;

CKERROR ClearEverything(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH)
        return CK_OK;
    ++g_Attached;
    behaviorContext.Context->ClearAll();
    // Still readable: freed once the callback has returned.
    return behaviorContext.Behavior->GetSubBehaviorCount() == 0 ? 2 : 0;
}

TEST(CallbackClear, ObjectsClearedInsideACallbackAreFreedAfterItReturns) {
    g_Attached = 0;
    CKContext context;
    std::unique_ptr<CKBehaviorPrototype> proto(CreateCKBehaviorPrototype("Clearer"));
    proto->SetBehaviorCallbackFct(ClearEverything, CKCB_BEHAVIORALL);
    auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Script"));
    for (int i = 0; i < 2; ++i) {
        auto *block = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Clearer"));
        block->InitFromPrototype(proto.get());
        script->AddSubBehavior(block);
    }
    auto *owner = static_cast<CKBeObject *>(context.CreateObject(CKCID_GROUP, "Owner"));
    EXPECT_EQ(owner->AddScript(script), CK_OK);
    // The first block's clear took the second one: it never hears the message.
    EXPECT_EQ(g_Attached, 1);
    EXPECT_EQ(context.GetObjectCount(), 0);
}

} // namespace
