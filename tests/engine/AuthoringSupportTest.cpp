// What the authoring tools need of the engine: save settings recorded in the
// files, and a callback that clears the whole context.

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// An untouched context writes no "writeMode" key at all, so files saved without settings stay as
// they were; once set, both settings appear as numbers at the top level of the text.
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

// The script is loaded, read, saved and loaded again into a second context. Variables are
// addressed by their position in the file: 0 is the scene number, 1 the texture.
TEST(GraphVariables, AScriptKeepsItsOwnLocalParametersThroughASave) {
    CKContext context;
    // A variable's "type" is the pair of numbers of its type's GUID. A plain value is written as
    // text, even for a number, while an object value names the "id" the object has within this
    // same text, here 2 for "Wood".
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "3D Object", "name": "Door"},
        {"id": 2, "class": "Texture", "name": "Wood", "mipmaps": true},
        {"id": 3, "class": "Behavior", "name": "Door Script", "script": true, "owner": 1,
         "variables": [{"name": "Scene number", "type": [1515656957, 1155692247], "value": "21030"},
                       {"name": "Texture", "type": [358295664, 406223352], "value": {"object": 2}}]}]})";
    std::vector<CKObject *> loaded;
    std::string error;
    ASSERT_EQ(context.LoadFromText(text, &loaded, 0, &error), CK_OK) << error;
    auto *script = static_cast<CKBehavior *>(context.GetObjectByName("Door Script"));
    int scene = 0;
    // The text "21030" has become an int by now, so the read fills four bytes and no string.
    script->GetLocalParameterValue(0, &scene);
    EXPECT_EQ(scene, 21030);
    EXPECT_EQ(script->GetLocalParameterObject(1), context.GetObjectByName("Wood"));
    CKContext again;
    // A fresh context holds none of the first one's objects, so the texture reference can only
    // resolve to the "Wood" that was loaded along with the script.
    ASSERT_EQ(again.LoadFromText(context.SaveToText(loaded), nullptr, 0, &error), CK_OK) << error;
    auto *copy = static_cast<CKBehavior *>(again.GetObjectByName("Door Script"));
    ASSERT_EQ(copy->GetLocalParameterCount(), 2);
    EXPECT_EQ(copy->GetLocalParameterObject(1), again.GetObjectByName("Wood"));
    EXPECT_TRUE(static_cast<CKTexture *>(again.GetObjectByName("Wood"))->IsMipmapped());

    // Each entry breaks the "variables" list in its own way: no type given, a type pair the load
    // must refuse, and a bare number as value where the good text above has a string.
    const char *bad[] = {
        R"({"id": 1, "class": "Behavior", "script": true, "variables": [{"name": "x"}]})",
        R"({"id": 1, "class": "Behavior", "script": true, "variables": [{"name": "x", "type": [1, 2]}]})",
        R"({"id": 1, "class": "Behavior", "script": true, "variables": [{"name": "x",
            "type": [1515656957, 1155692247], "value": 5}]})",
    };
    // The wrapper has the same format and version as the text that loaded above, so the refusal
    // comes from the entry and not from the header.
    for (const char *entry : bad)
        EXPECT_EQ(
            again.LoadFromText(
                std::string(R"({"format": "morvane-composition", "version": 1, "objects": [)") + entry + "]}",
                nullptr, 0, &error),
            CKERR_INVALIDFILE)
            << entry;
}

// A class without a type of its own is answered with the nearest one, as a target light is with
// the light type. Derivation runs one way only: a 3D object is a 3D entity, but not the reverse.
TEST(ParameterTypes, ClassesMapToTheirNearestTypeAndObjectTypesDeriveByClass) {
    EXPECT_EQ(CKGetParameterTypeOfClass(CKCID_3DOBJECT)->guid, CKPGUID_3DOBJECT);
    EXPECT_EQ(CKGetParameterTypeOfClass(CKCID_TARGETLIGHT)->guid, CKPGUID_LIGHT);
    EXPECT_STREQ(CKGetParameterTypeOfClass(CKCID_CHARACTER)->name, "Character");
    EXPECT_TRUE(CKIsParameterTypeDerivedFrom(CKPGUID_3DOBJECT, CKPGUID_3DENTITY));
    EXPECT_TRUE(CKIsParameterTypeDerivedFrom(CKPGUID_CHARACTER, CKPGUID_OBJECT));
    EXPECT_FALSE(CKIsParameterTypeDerivedFrom(CKPGUID_3DENTITY, CKPGUID_3DOBJECT));
    EXPECT_FALSE(CKIsParameterTypeDerivedFrom(CKPGUID_INT, CKPGUID_FLOAT));
}

// Two types hold cameras. The lookup by class must still answer CKPGUID_CAMERA, or code that picks
// a type from an object's class would start to get the other one.
TEST(ParameterTypes, TheCameraObjectTypeHoldsACameraAndLeavesTheClassTypeAlone) {
    const CKParameterTypeDesc *type = CKGetParameterType(CKPGUID_CAMERAOBJECT);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->kind, CKParameterKind::Object);
    EXPECT_EQ(type->cid, CKCID_CAMERA);
    EXPECT_TRUE(CKIsParameterTypeDerivedFrom(CKPGUID_CAMERAOBJECT, CKPGUID_3DENTITY));
    EXPECT_EQ(CKGetParameterTypeOfClass(CKCID_CAMERA)->guid, CKPGUID_CAMERA);

    CKContext context;
    // A target camera is used because its class is not the CKCID_CAMERA the type names: an object
    // of a derived class has to be accepted too.
    auto *camera = context.CreateObject(CKCID_TARGETCAMERA, "Cam");
    auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Script"));
    script->CreateInputParameter("Camera", CKPGUID_CAMERAOBJECT);
    script->GetInputParameter(0)->SetValueObject(camera);
    EXPECT_EQ(script->GetInputParameterObject(0), camera);
}

// The callback is a plain function with no data of its own, so its count is kept here and the test
// sets it to 0 before use.
int g_Attached = 0;

// Clears the context from inside the attach message, which destroys the very behaviour the message
// is for. Registered for all behaviour messages, it lets the others pass so that only an attach
// clears and counts.
CKERROR ClearEverything(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH)
        return CK_OK;
    ++g_Attached;
    behaviorContext.Context->ClearAll();
    // Still readable: freed once the callback has returned.
    return behaviorContext.Behavior->GetSubBehaviorCount() == 0 ? 2 : 0;
}

// AddScript on the owner sends the attach message down to the script's blocks, and the first
// block's callback destroys the script, both blocks and the owner while that call is still
// running.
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
    // The call must finish normally although its own objects are gone. From here on the owner,
    // script and block pointers are dangling and must not be used.
    EXPECT_EQ(owner->AddScript(script), CK_OK);
    // The first block's clear took the second one: it never hears the message.
    EXPECT_EQ(g_Attached, 1);
    EXPECT_EQ(context.GetObjectCount(), 0);
}

// Log of the save messages in the order they arrive, shared by the callback and the test.
std::vector<std::string> g_SaveMessages;

// "Saver" destroys objects of the list being saved: two plain ones before the
// save, and the behaviour after it once the save is done.
CKERROR DestroyWhileSaved(const CKBehaviorContext &behaviorContext) {
    const CKDWORD message = behaviorContext.CallbackMessage;
    if (message != CKM_BEHAVIORPRESAVE && message != CKM_BEHAVIORPOSTSAVE)
        return CK_OK;
    // The name is copied before anything is destroyed, so the log entry does not depend on the
    // behaviour.
    const std::string name = behaviorContext.Behavior->Name();
    g_SaveMessages.push_back((message == CKM_BEHAVIORPRESAVE ? "pre " : "post ") + name);
    CKContext *context = behaviorContext.Context;
    if (name != "Saver")
        return CK_OK;
    if (message == CKM_BEHAVIORPRESAVE) {
        // "Early" stands before "Saver" in the saved list and "Late" after it, so the save has to
        // cope with losses on both sides of the object it is calling.
        context->DestroyObject(context->GetObjectByName("Early"));
        context->DestroyObject(context->GetObjectByName("Late"));
    } else {
        // "Other" is next in line for its own post-save message, so that message must be dropped.
        context->DestroyObject(context->GetObjectByName("Other"));
    }
    return CK_OK;
}

TEST(SaveCallbacks, ObjectsDestroyedBySaveCallbacksAreLeftOutAndNeverRead) {
    g_SaveMessages.clear();
    CKContext context;
    std::unique_ptr<CKBehaviorPrototype> proto(CreateCKBehaviorPrototype("Destroyer"));
    proto->SetBehaviorCallbackFct(DestroyWhileSaved, CKCB_BEHAVIORALL);
    auto behavior = [&](const char *name) {
        auto *b = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, name));
        b->InitFromPrototype(proto.get());
        return b;
    };
    // A braced list is evaluated from left to right, so the objects are created in list order.
    std::vector<CKObject *> objects{context.CreateObject(CKCID_GROUP, "Early"), behavior("Saver"),
                                    behavior("Other"), context.CreateObject(CKCID_GROUP, "Late"),
                                    context.CreateObject(CKCID_GROUP, "Kept")};
    g_SaveMessages.clear();
    const nlohmann::json saved = nlohmann::json::parse(context.SaveToText(objects));
    std::vector<std::string> names;
    for (const auto &entry : saved["objects"])
        names.push_back(entry["name"]);
    // "Other" is still in the text: it was destroyed only after the save was done. "Early" and
    // "Late" went before writing and are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Saver", "Other", "Kept"}));
    // All the pre-save messages come before the first post-save one. There is no "post Other", as
    // "Saver" destroyed it first.
    EXPECT_EQ(g_SaveMessages, (std::vector<std::string>{"pre Saver", "pre Other", "post Saver"}));
    EXPECT_EQ(context.GetObjectByName("Other"), nullptr);
}

} // namespace
