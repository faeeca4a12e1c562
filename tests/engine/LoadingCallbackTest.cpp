/*
 * Loads a saved two-object composition with a progress callback set, then again without one. The
 * callback reports through globals, which the test sets before the first load.
 */
#include "engine/CKAll.h"

#include <gtest/gtest.h>

namespace {

CKContext *g_LoadingContext = nullptr;
int g_ProgressCalls = 0;
// Starts at -1 so that a callback that never ran cannot pass for one that saw no objects.
int g_ObjectsSeen = -1;

int CountProgress(int reason) {
    if (reason == CKContext::CK_LOADING_PROGRESS) {
        ++g_ProgressCalls;
        g_ObjectsSeen = g_LoadingContext->GetObjectCount();
    }
    return 0;
}

TEST(LoadingCallback, ReportsProgressOncePerEntryBeforeAnyObjectExists) {
    CKContext source;
    CKObject *first = source.CreateObject(CKCID_DATAARRAY, "First");
    CKObject *second = source.CreateObject(CKCID_DATAARRAY, "Second");
    const std::string text = source.SaveToText({first, second});

    CKContext context;
    g_LoadingContext = &context;
    g_ProgressCalls = 0;
    context.SetLoadingCallback(CountProgress);
    ASSERT_EQ(context.LoadFromText(text), CK_OK);
    EXPECT_EQ(g_ProgressCalls, 2);
    EXPECT_EQ(g_ObjectsSeen, 0);

    context.SetLoadingCallback(nullptr);
    ASSERT_EQ(context.LoadFromText(text), CK_OK);
    // The count is not cleared between the loads, so staying at 2 shows that the second one
    // reported nothing.
    EXPECT_EQ(g_ProgressCalls, 2);
    g_LoadingContext = nullptr;
}

} // namespace
