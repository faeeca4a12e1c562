/*
 * Tests CKDataArray, a table whose columns have types and whose rows are found by number or by
 * cell value. MakeTable builds the same four rows for each test, with "alpha" twice so that
 * lookups have a duplicate to deal with. The tests then read and write cells, edit, sort and clear
 * rows while searching, and send the table through composition text and back. Refused calls must
 * leave both the table and the caller's variable as they were.
 */
#include "engine/CKAll.h"
#include "engine/CKDataArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Column index -1 appends. The rows come out as gamma 0 0.0, alpha 10 0.5, beta 20 1.0 and alpha
// 30 1.5, numbers the tests rely on.
CKDataArray *MakeTable(CKContext &ctx) {
    auto *a = static_cast<CKDataArray *>(ctx.CreateObject(CKCID_DATAARRAY, "GameStateArray"));
    a->InsertColumn(-1, CKARRAYTYPE_STRING, "name");
    a->InsertColumn(-1, CKARRAYTYPE_INT, "value");
    a->InsertColumn(-1, CKARRAYTYPE_FLOAT, "size");
    const char *names[] = {"gamma", "alpha", "beta", "alpha"};
    for (int i = 0; i < 4; ++i) {
        int r = a->AddRow();
        a->SetElementStringValue(r, 0, names[i]);
        // The argument's C++ type has to match the column, so an int goes here and a float below.
        a->SetElementValue(r, 1, 10 * i);
        a->SetElementValue(r, 2, 0.5f * float(i));
    }
    return a;
}

} // namespace

TEST(DataArray, TypedCellsRejectWrongTypeAndRange) {
    CKContext ctx;
    CKDataArray *a = MakeTable(ctx);
    EXPECT_EQ(ctx.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY), a);
    EXPECT_EQ(a->GetRowCount(), 4);
    EXPECT_EQ(a->GetColumnCount(), 3);
    EXPECT_EQ(a->GetColumnIndex("size"), 2);
    // A marker value that no cell holds, so a call that writes when it should refuse is noticed.
    int v = -7;
    EXPECT_TRUE(a->GetElementValue(2, 1, &v));
    EXPECT_EQ(v, 20);
    float f = 0;
    EXPECT_TRUE(a->GetElementValue(3, 2, &f));
    EXPECT_EQ(f, 1.5f);
    // Wrong type, bad row, bad column: nothing read or written.
    v = -7;
    EXPECT_FALSE(a->GetElementValue(2, 0, &v));
    EXPECT_FALSE(a->GetElementValue(4, 1, &v));
    EXPECT_FALSE(a->GetElementValue(-1, 1, &v));
    EXPECT_FALSE(a->GetElementValue(0, 3, &v));
    EXPECT_EQ(v, -7);
    EXPECT_FALSE(a->SetElementValue(9, 1, 5));
    EXPECT_FALSE(a->SetElementStringValue(0, 1, "x"));
    EXPECT_EQ(a->GetElementStringValue(0, 1), nullptr);
    // Copy-out strings are cut to the buffer and always terminated.
    char buf[4];
    // Returns the full length of "gamma", 5, although the 4-byte buffer has room for just three
    // characters and the terminator.
    EXPECT_EQ(a->GetElementStringValue(0, 0, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "gam");
    // A new column gives existing rows the neutral value.
    EXPECT_EQ(a->InsertColumn(1, CKARRAYTYPE_PARAMETER, "pos", CKPGUID_VECTOR), 1);
    EXPECT_EQ(a->GetElementParameterValue(0, 1).size(), 12u);
    EXPECT_TRUE(a->SetElementValueFromText(0, 1, "1,2,3"));
    float xyz[3];
    // The cell is raw bytes, three 4-byte floats, so it is copied out instead of being read
    // through a cast pointer.
    std::memcpy(xyz, a->GetElementParameterValue(0, 1).data(), 12);
    EXPECT_EQ(xyz[2], 3.0f);
    EXPECT_TRUE(a->GetElementValue(2, 2, &v));
    EXPECT_EQ(v, 20);
    EXPECT_EQ(a->InsertColumn(-1, CK_ARRAYTYPE(9), "bad"), -1);
}

TEST(DataArray, KeyLookupSortAndRowEditsKeepTheIndexRight) {
    CKContext ctx;
    CKDataArray *a = MakeTable(ctx);
    a->SetKeyColumn(0);
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("alpha")), 1); // first of two
    // The last argument is the row to start from, which gets past the first match in row 1.
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("alpha"), 2), 3);
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("Alpha")), -1); // whole-string, exact
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("alph")), -1);
    EXPECT_EQ(a->FindRowIndex(1, 30), 3);
    EXPECT_EQ(a->FindRowIndex(1, std::string_view("30")), -1); // wrong column type
    a->SetElementStringValue(2, 0, "delta");
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("beta")), -1);
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("delta")), 2);
    // Leaves gamma, delta, alpha. The remaining "alpha" moves up from row 3 to row 2, and the key
    // lookup has to follow it.
    a->RemoveRow(1);
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("alpha")), 2);
    EXPECT_TRUE(a->Sort(0));
    EXPECT_STREQ(a->GetElementStringValue(0, 0), "alpha");
    EXPECT_STREQ(a->GetElementStringValue(2, 0), "gamma");
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("gamma")), 2);
    // The false asks for descending order, so the values 0, 20 and 30 put 30 in the first row.
    EXPECT_TRUE(a->Sort(1, false));
    int v = 0;
    a->GetElementValue(0, 1, &v);
    EXPECT_EQ(v, 30);
    // Three rows remain, so 3 is one past the last index.
    EXPECT_FALSE(a->RemoveRow(3));
    a->Clear();
    EXPECT_EQ(a->GetRowCount(), 0);
    EXPECT_EQ(a->GetColumnCount(), 3);
    EXPECT_EQ(a->FindRowIndex(0, std::string_view("alpha")), -1);
}

TEST(DataArray, CompositionRoundTripAndBadRows) {
    CKContext ctx;
    CKDataArray *a = MakeTable(ctx);
    a->InsertColumn(-1, CKARRAYTYPE_OBJECT, "self");
    // The table refers to itself, so after loading, the cell must point to the new table in the
    // other context and not to this one.
    a->SetElementObject(0, 3, a);
    a->SetKeyColumn(0);
    const std::string text = ctx.SaveToText({a});
    CKContext other;
    std::string error;
    ASSERT_EQ(other.LoadFromText(text, nullptr, 0, &error), CK_OK) << error;
    auto *b = static_cast<CKDataArray *>(other.GetObjectByNameAndClass("GameStateArray", CKCID_DATAARRAY));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetRowCount(), 4);
    EXPECT_EQ(b->GetKeyColumn(), 0);
    EXPECT_EQ(b->GetElementObject(0, 3), b);
    float f;
    b->GetElementValue(3, 2, &f);
    EXPECT_EQ(f, 1.5f);

    // In turn: text in an int column, more cells than columns, 2^32, which a 32-bit int cannot
    // hold, an unknown column type, a reference to an object id that is not in the text, and a key
    // column past the single one.
    const char *bad[] = {
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"int"}],"rows":[["x"]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"int"}],"rows":[[1, 2]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"int"}],"rows":[[4294967296]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"matrix"}]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"object"}],"rows":[[5]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Data Array",
            "columns":[{"type":"int"}],"key":3}]})",
    };
    for (const char *t : bad) {
        CKContext c;
        EXPECT_EQ(c.LoadFromText(t, nullptr, 0, &error), CKERR_INVALIDFILE) << t;
        // The array's own entry is read before its bad part turns up, so this checks that a failed
        // load leaves no half-built object behind.
        EXPECT_EQ(c.GetObjectCount(), 0) << t;
    }
}
