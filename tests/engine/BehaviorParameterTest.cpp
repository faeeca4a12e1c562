/*
 * Checks how a parameter stores its value, turns it into text and back, and hands it out through a
 * source, along with two state changes of a texture. A parameter is created in the fixture's
 * context and given its type with SetGUID before anything is written, since the type decides which
 * texts and object lists are accepted and how many bytes a read copies. Values then go in as
 * bytes, text, a copy or a list of ids, and are read back by another way where there is one.
 * Buffers are often filled with a marker first, so that a read which writes too much is noticed.
 */
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The test library builds a new fixture for each test, so no objects carry over from one to the
// next.
class BehaviorParameterTest : public testing::Test {
protected:
    CKContext context;
};

TEST_F(BehaviorParameterTest, ComparisonOperatorReadsItsNames) {
    auto *p = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Test"));
    p->SetGUID(CKPGUID_COMPOPERATOR);
    // The names count from 1 and are matched in any case; the bare number is accepted as well.
    const std::pair<const char *, int> cases[] = {
        {"Equal", 1},        {"Not equal", 2},        {"Less than", 3}, {"Less or equal", 4},
        {"Greater than", 5}, {"greater OR equal", 6}, {"2", 2}};
    for (const auto &[text, value] : cases) {
        ASSERT_TRUE(p->SetStringValue(text)) << text;
        int read = 0;
        p->GetValue(&read);
        EXPECT_EQ(read, value) << text;
    }
    // The start of a name is not enough: "Greater" could be either of two operators.
    EXPECT_FALSE(p->SetStringValue("Greater"));
    p->SetStringValue("Greater than");
    EXPECT_EQ(p->GetStringValue(), "Greater than");
}

// Values up to 16 bytes are held inside the parameter and longer ones apart:
// a value keeps its bytes across every change of size, in both directions.
TEST_F(BehaviorParameterTest, ValueKeepsItsBytesAcrossChangesOfSize) {
    auto *p = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Buffer"));
    p->SetGUID(CKPGUID_VOIDBUF);
    // The steps cross the 16-byte limit both ways: 16 to 17 goes out, 64 to 16 comes back, and 3
    // to 40 to 12 does both again.
    for (const int size : {4, 16, 17, 64, 16, 3, 40, 12}) {
        std::vector<CKBYTE> bytes(static_cast<std::size_t>(size));
        // The pattern starts at seven times the size, 28 for 4 bytes and 112 for 16, so bytes left
        // from the round before cannot pass for the new ones.
        for (int i = 0; i < size; ++i)
            bytes[std::size_t(i)] = CKBYTE(size * 7 + i);
        ASSERT_EQ(p->SetValue(bytes.data(), size), CK_OK) << size;
        ASSERT_EQ(p->GetDataSize(), size);
        std::vector<CKBYTE> read(64, 0xEE);
        p->GetValue(read.data());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin())) << size;
        EXPECT_EQ(std::memcmp(p->GetReadDataPtr(), bytes.data(), std::size_t(size)), 0) << size;
    }
    // A copy takes the other's size and bytes, long or short.
    auto *text = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Text"));
    text->SetGUID(CKPGUID_STRING);
    text->SetStringValue("a text longer than sixteen characters");
    auto *copy = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Copy"));
    copy->SetGUID(CKPGUID_STRING);
    copy->SetStringValue("short");
    // A long text replaces a short one here, and below a short one replaces the long.
    ASSERT_EQ(copy->CopyValue(text), CK_OK);
    EXPECT_EQ(copy->GetStringValue(), "a text longer than sixteen characters");
    text->SetStringValue("tiny");
    ASSERT_EQ(copy->CopyValue(text), CK_OK);
    EXPECT_EQ(copy->GetStringValue(), "tiny");
}

// A read copies the type's bytes of the parameter's value, or of its
// source's; a value shorter than its type's size gives only its own bytes,
// and a string reads to its terminating zero whatever its length.
TEST_F(BehaviorParameterTest, ReadCopiesTheValueItsTypeAndSourceGive) {
    const auto make = [&](CKGUID type) {
        auto *p = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER));
        p->SetGUID(type);
        return p;
    };
    struct Case {
        CKGUID type;
        std::vector<CKBYTE> value;
        std::size_t read; // bytes the read writes
    };
    const Case cases[] = {
        {CKPGUID_INT, {1, 2, 3, 4}, 4},
        {CKPGUID_POINTER, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {CKPGUID_VECTOR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
        {CKPGUID_COLOR, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16},
        {CKPGUID_INT, {1, 2}, 2},                    // shorter than its type
        {CKPGUID_STRING, {'a', 'b', 'c', 0}, 4},     // as long as an int
        {CKPGUID_VOIDBUF, {1, 2, 3, 4, 5, 6, 7}, 7}, // no size of its own
    };
    // Each value is read twice: from the parameter that holds it, and from one of the same type
    // that has only a source.
    for (const Case &c : cases) {
        CKParameter *own = make(c.type);
        ASSERT_EQ(own->SetValue(c.value.data(), int(c.value.size())), CK_OK);
        CKParameter *linked = make(c.type);
        linked->SetDirectSource(own);
        for (const CKParameter *p : {own, linked}) {
            // 24 bytes leave room behind the longest value, 16, so the byte after the expected end
            // can be checked: it must still be 0xEE.
            std::vector<CKBYTE> read(24, 0xEE);
            ASSERT_EQ(p->GetValue(read.data()), CK_OK);
            EXPECT_TRUE(std::equal(c.value.begin(), c.value.begin() + std::ptrdiff_t(c.read), read.begin()))
                << c.value.size() << (p == own ? " own" : " linked");
            EXPECT_EQ(read[c.read], 0xEE) << c.value.size();
        }
    }
    // A source of a longer type gives only what the reader's type holds.
    CKParameter *vector = make(CKPGUID_VECTOR);
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    vector->SetValue(xyz);
    CKParameter *number = make(CKPGUID_FLOAT);
    number->SetDirectSource(vector);
    // The source holds 12 bytes but a float takes 4, so the second element must keep its -1.
    float read[2] = {0.0f, -1.0f};
    ASSERT_EQ(number->GetValue(read), CK_OK);
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(read[1], -1.0f);
    EXPECT_EQ(number->GetValue(nullptr), CKERR_INVALIDPARAMETER);
}

TEST_F(BehaviorParameterTest, ObjectArrayHoldsIdsAndCountsChanges) {
    auto *p = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Loaded"));
    p->SetGUID(CKPGUID_OBJECTARRAY);
    EXPECT_TRUE(p->GetObjectArray().empty());
    const unsigned before = p->GetChangeCount();
    // Setting the list does not count as a change by itself: the count goes up by one in all, for
    // the DataChanged call.
    EXPECT_TRUE(p->SetObjectArray({4, 9, 12}));
    p->DataChanged();
    EXPECT_EQ(p->GetObjectArray(), (std::vector<CK_ID>{4, 9, 12}));
    EXPECT_EQ(p->GetChangeCount(), before + 1);
    EXPECT_TRUE(p->SetObjectArray({}));
    EXPECT_TRUE(p->GetObjectArray().empty());

    auto *number = static_cast<CKParameter *>(context.CreateObject(CKCID_PARAMETER, "Int"));
    number->SetGUID(CKPGUID_INT);
    // Only a parameter of the array type takes a list. Others refuse it and read as an empty one.
    EXPECT_FALSE(number->SetObjectArray({1}));
    EXPECT_TRUE(number->GetObjectArray().empty());
}

TEST_F(BehaviorParameterTest, TextureSystemCopyCanBeFreedAndTransparencyCleared) {
    auto *texture = static_cast<CKTexture *>(context.CreateObject(CKCID_TEXTURE, "mask"));
    ASSERT_TRUE(texture->Create(4, 4));
    ASSERT_NE(texture->LockSurfacePtr(), nullptr);
    texture->ReleaseSurfacePtr();
    // The surface is released before its memory is freed. After that a lock gives null, and a
    // second call returns false as nothing is left to free.
    EXPECT_TRUE(texture->FreeSystemMemory());
    EXPECT_EQ(texture->LockSurfacePtr(), nullptr);
    EXPECT_FALSE(texture->FreeSystemMemory());
    texture->SetTransparent(true);
    EXPECT_TRUE(texture->IsTransparent());
    texture->SetTransparent(false);
    EXPECT_FALSE(texture->IsTransparent());
}

} // namespace
