/*
 * Checks a block's declaration against a table of expected values, and drives a block by hand one
 * frame at a time. Blocks::Make places the block in a script with an owner; a test then fills its
 * input parameters with SetText or SetInt, calls Step for each frame, and reads the outcome with
 * FiredOutput and OutInt. Step clears the outputs before it runs the block, so what fired in one
 * frame must be read before the next Step.
 */
#pragma once
// Running a framework block the way the engine runs it: made from its
// declaration's prototype inside a script, parameters set, an input
// activated, one frame at a time; and the declaration checked against the
// block's table.

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace block_harness {

struct Param {
    const char *name;
    CKGUID type;
    const char *defaultValue; // null: none
};

struct Declaration {
    // Hands back a new declaration that the caller owns; ExpectDeclaration and Blocks both put it
    // in a unique_ptr.
    CKObjectDeclaration *(*fill)();
    const char *name;
    CKGUID guid;
    const char *category;
    CK_CLASSID compatible;
    const char *description;
    std::vector<const char *> inputs;
    std::vector<const char *> outputs;
    std::vector<Param> inParams;
    std::vector<Param> outParams;
    // From here on the fields have defaults, so a table for a plain block can stop after
    // outParams.
    std::vector<Param> locals = {};
    CKDWORD behaviorFlags = 0;
    CKDWORD protoFlags = CK_BEHAVIORPROTOTYPE_NORMAL;
    const char *protoName = nullptr; // null: the block's name
    CKGUID authorGuid = {0x56495254, 0x4f4f4c53};
    const char *authorName = "Quarnell";
};

inline void ExpectParams(const std::vector<CKParameterDeclaration> &got, const std::vector<Param> &want,
                         const char *block) {
    // The sizes must agree before the loop, which indexes got by the positions of want.
    ASSERT_EQ(got.size(), want.size()) << block;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << block;
        EXPECT_EQ(got[i].type, want[i].type) << block << " " << want[i].name;
        EXPECT_EQ(got[i].hasDefault, want[i].defaultValue != nullptr) << block << " " << want[i].name;
        if (want[i].defaultValue) {
            EXPECT_EQ(got[i].defaultValue, want[i].defaultValue) << block << " " << want[i].name;
        }
    }
}

inline void ExpectDeclaration(const Declaration &expected) {
    std::unique_ptr<CKObjectDeclaration> od(expected.fill());
    EXPECT_STREQ(od->GetName(), expected.name);
    EXPECT_EQ(od->GetGuid(), expected.guid) << expected.name;
    EXPECT_EQ(od->GetAuthorGuid(), expected.authorGuid) << expected.name;
    EXPECT_STREQ(od->GetAuthorName(), expected.authorName) << expected.name;
    EXPECT_EQ(od->GetVersion(), 0x10000u);
    EXPECT_EQ(od->GetType(), CKDLL_BEHAVIORPROTOTYPE);
    EXPECT_STREQ(od->GetCategory(), expected.category) << expected.name;
    EXPECT_STREQ(od->GetDescription(), expected.description) << expected.name;
    EXPECT_EQ(od->GetCompatibleClassId(), expected.compatible) << expected.name;
    CKBehaviorPrototype *proto = od->GetProto();
    ASSERT_NE(proto, nullptr) << expected.name;
    EXPECT_STREQ(proto->GetName(), expected.protoName ? expected.protoName : expected.name);
    EXPECT_EQ(proto->GetFlags(), expected.protoFlags) << expected.name;
    EXPECT_EQ(proto->GetBehaviorFlags(), expected.behaviorFlags) << expected.name;
    // The expected names become std::string first, so the comparison is by text and order, not by
    // pointer.
    EXPECT_EQ(std::vector<std::string>(expected.inputs.begin(), expected.inputs.end()), proto->GetInputs())
        << expected.name;
    EXPECT_EQ(std::vector<std::string>(expected.outputs.begin(), expected.outputs.end()), proto->GetOutputs())
        << expected.name;
    ExpectParams(proto->GetInParameters(), expected.inParams, expected.name);
    ExpectParams(proto->GetOutParameters(), expected.outParams, expected.name);
    ExpectParams(proto->GetLocalParameters(), expected.locals, expected.name);
    // The switch stays on until it is turned off, so it is put back below; the check between is an
    // EXPECT, which lets the function go on to that line even when it fails.
    CKSetPrototypeCreationFailure(true);
    CKBehaviorPrototype *failed = nullptr;
    EXPECT_EQ(od->GetCreationFunction()(&failed), -6) << expected.name;
    CKSetPrototypeCreationFailure(false);
}

// Blocks of one context; declarations live as long as the blocks.
class Blocks {
public:
    explicit Blocks(CKContext &context) : m_Context(context) {}

    CKBehavior *Make(CKObjectDeclaration *(*fill)(), CKBeObject *owner = nullptr) {
        // The vector holds pointers, so when it grows the earlier declarations stay where they are
        // and their prototypes remain valid.
        m_Declarations.emplace_back(fill());
        CKBehaviorPrototype *proto = m_Declarations.back()->GetProto();
        auto *script = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, "Script01"));
        script->SetFlags(script->GetFlags() | CKBEHAVIOR_SCRIPT);
        auto *block = static_cast<CKBehavior *>(m_Context.CreateObject(CKCID_BEHAVIOR, proto->GetName()));
        block->InitFromPrototype(proto);
        script->AddSubBehavior(block);
        // Without an owner from the test, each call creates a new group for the script to belong
        // to.
        if (!owner)
            owner = static_cast<CKBeObject *>(m_Context.CreateObject(CKCID_GROUP, "Owner"));
        script->SetOwner(owner);
        return block;
    }

private:
    CKContext &m_Context;
    std::vector<std::unique_ptr<CKObjectDeclaration>> m_Declarations;
};

inline void SetText(CKBehavior *block, int param, const char *text) {
    // The size counts the terminating zero, so "abc" is passed as 4 bytes.
    block->GetInputParameter(param)->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
}

inline void SetInt(CKBehavior *block, int param, int value) {
    block->GetInputParameter(param)->SetValue(&value, sizeof value);
}

inline int OutInt(const CKBehavior *block, int param) {
    // A recognisable start value: if the call writes nothing, the test sees -12345 and not a
    // random number.
    int value = -12345;
    block->GetOutputParameterValue(param, &value);
    return value;
}

// The index of the one active output, -1 when none, -2 when several.
inline int FiredOutput(const CKBehavior *block) {
    int fired = -1;
    // With outputs 0 and 2 active, fired goes from -1 to 0 and then to -2; a third active output
    // leaves it at -2.
    for (int i = 0; i < block->GetOutputCount(); ++i)
        if (block->IsOutputActive(i))
            fired = fired == -1 ? i : -2;
    return fired;
}

// One frame: outputs of the last frame cleared, then the block.
inline int Step(CKBehavior *block, int input = -1) {
    // A negative input activates nothing, which is how a block already under way gets a further
    // frame.
    for (int i = 0; i < block->GetOutputCount(); ++i)
        block->ActivateOutput(i, false);
    if (input >= 0)
        block->ActivateInput(input);
    return block->Execute(20.0f);
}

} // namespace block_harness
