// Render callbacks of single objects: pre-render, replacing and post-render,
// on sprites (background ones too), 2D entities and 3D objects.

#include "engine/CK2dEntity.h"
#include "engine/CK3dEntity.h"
#include "engine/CKContext.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shared by the callbacks, which are plain functions and have no access to the fixture. The order
// of entries is the order of calls, and SetUp empties it before each test.
std::vector<std::string> g_Log;

// The argument must point to a zero-terminated string that is still alive when the frame is
// rendered. It also forms part of the callback's identity, together with the function.
bool Note(CKRenderContext *, CKRenderObject *object, void *argument) {
    g_Log.push_back(object->GetName() + std::string(":") + static_cast<const char *>(argument));
    return true;
}

void NoteFrame(CKRenderContext *, void *argument) {
    g_Log.push_back(static_cast<const char *>(argument));
}

// A screen rectangle of one colour, untextured, drawn now.
void Fill(CKRenderContext *rc, float l, float t, float r, float b, CKDWORD color) {
    // Four corners of x, y, z, w in screen space, ordered around the rectangle so that a triangle
    // fan fills it.
    VxDrawPrimitiveData *data = rc->GetDrawPrimitiveStructure(CKRST_VF_SCREENQUAD, 4);
    auto *p = static_cast<float *>(data->positions);
    const float corners[16] = {l, t, 0, 1, r, t, 0, 1, r, b, 0, 1, l, b, 0, 1};
    std::copy(corners, corners + 16, p);
    std::fill_n(static_cast<CKDWORD *>(data->colors), 4, color);
    // Sets the states it depends on, because it is called in the middle of a frame and whatever
    // was drawn before may have left others.
    rc->SetTexture(nullptr);
    rc->SetState(CKRS_ALPHABLENDENABLE, 0);
    rc->SetState(CKRS_ZENABLE, 0);
    rc->SetState(CKRS_CULLMODE, 1);
    rc->DrawPrimitive(CKRST_DP_TRIFAN, nullptr, 0, data);
}

// Pre: a green band across the sprite's rows 0..3 (the sprite covers it).
bool GreenUnder(CKRenderContext *rc, CKRenderObject *, void *) {
    // Reaches to x = 40, far beyond the 4-pixel sprite, so some green stays visible and proves
    // that the callback drew.
    Fill(rc, 0, 0, 40, 4, 0xFF00FF00u);
    g_Log.push_back("under");
    return true;
}

// Post: a blue square over the sprite's corner.
bool BlueOver(CKRenderContext *rc, CKRenderObject *, void *) {
    Fill(rc, 0, 0, 2, 2, 0xFF0000FFu);
    g_Log.push_back("over");
    return true;
}

// The argument selects the answer: non-null returns true and null returns false. Only one pixel is
// painted, so the rest of the sprite's area shows whether the sprite was drawn as well.
bool Replace(CKRenderContext *rc, CKRenderObject *, void *argument) {
    Fill(rc, 0, 0, 1, 1, 0xFFFFFF00u);
    g_Log.push_back("replace");
    return argument != nullptr;
}

// Removes itself and the post-render Note whose argument it is given.
bool RemoveOthers(CKRenderContext *, CKRenderObject *object, void *argument) {
    // The cast holds only for 2D entities, so this callback must not be registered on a 3D object.
    auto *self = static_cast<CK2dEntity *>(object);
    // Callbacks are found by function and argument together. Another Note with a different
    // argument stays registered.
    self->RemovePreRenderCallBack(RemoveOthers, argument);
    self->RemovePostRenderCallBack(Note, argument);
    g_Log.push_back("removed");
    return true;
}

// Only the log is touched after the destruction, not the object.
bool DestroySelf(CKRenderContext *, CKRenderObject *object, void *) {
    object->GetCKContext()->DestroyObject(object);
    g_Log.push_back("destroyed");
    return true;
}

class ObjectCallbacks : public testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        m_Rc = m_Context.GetRenderManager()->CreateRenderContext(800, 600);
        // Opaque black is what the pixel checks expect wherever nothing was drawn.
        m_Rc->SetClearColor(0xFF000000u);
    }
    // Makes a sprite of one colour. The fill treats the 32-bit surface as w * h consecutive pixels
    // and has to happen between locking and releasing it.
    CKSprite *Solid(const char *name, float x, float y, int w, int h, CKDWORD argb, bool background) {
        auto *sprite = CKCast<CKSprite>(m_Context.CreateObject(CKCID_SPRITE, name), CKCID_SPRITE);
        sprite->Create(w, h, 32);
        auto *pixels = reinterpret_cast<CKDWORD *>(sprite->LockSurfacePtr());
        std::fill_n(pixels, w * h, argb);
        sprite->ReleaseSurfacePtr();
        sprite->SetPosition(x, y);
        sprite->SetBackground(background);
        return sprite;
    }
    CKDWORD Pixel(int x, int y) const { return m_Rc->GetBackBuffer().Pixel(x, y); }

    CKContext m_Context;
    CKRenderContext *m_Rc = nullptr;
};

TEST_F(ObjectCallbacks, RunAroundEachSpriteInFrameOrder) {
    // Writable arrays, because callbacks take a non-const void pointer.
    char pre[] = "pre", post[] = "post", framePre[] = "frame-pre", frameSprite[] = "post-sprite";
    CKSprite *back = Solid("back", 0, 0, 4, 4, 0xFFFF0000u, true);
    CKSprite *front = Solid("front", 10, 0, 4, 4, 0xFFFFFFFFu, false);
    m_Rc->AddPreRenderCallBack(NoteFrame, framePre);
    m_Rc->AddPostSpriteRenderCallBack(NoteFrame, frameSprite);
    // Front is registered before back on purpose: the expected log still starts with back, so the
    // order comes from the background flag and not from registration.
    for (CKSprite *s : {front, back}) {
        EXPECT_TRUE(s->AddPreRenderCallBack(Note, pre));
        // The same function with the same argument is refused, which is why each pre entry appears
        // once in the log.
        EXPECT_FALSE(s->AddPreRenderCallBack(Note, pre));
        EXPECT_TRUE(s->AddPostRenderCallBack(Note, post));
    }
    back->AddPreRenderCallBack(GreenUnder, nullptr);
    back->AddPostRenderCallBack(BlueOver, nullptr);
    m_Rc->Render();
    // Frame callbacks enclose the sprites, and each sprite finishes its own pre and post callbacks
    // before the next begins. Within a phase they run in the order they were added: pre before
    // under, post before over.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"frame-pre", "back:pre", "under", "back:post", "over",
                                               "front:pre", "front:post", "post-sprite"}));
    EXPECT_EQ(Pixel(0, 0), 0xFF0000FFu);  // post: on top
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);  // the sprite covers what pre drew
    EXPECT_EQ(Pixel(20, 2), 0xFF00FF00u); // pre drew beyond the sprite
    EXPECT_EQ(Pixel(11, 1), 0xFFFFFFFFu);
}

TEST_F(ObjectCallbacks, TemporaryOnesRunOnceAndHiddenObjectsRunNone) {
    char once[] = "once", always[] = "always";
    CKSprite *s = Solid("s", 0, 0, 2, 2, 0xFFFFFFFFu, false);
    // The third argument makes the callback temporary: it runs in the first frame and is then
    // dropped, so the second frame adds only s:always.
    s->AddPreRenderCallBack(Note, once, true);
    s->AddPostRenderCallBack(Note, always);
    m_Rc->Render();
    m_Rc->Render();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"s:once", "s:always", "s:always"}));
    g_Log.clear();
    s->Show(CKHIDE);
    m_Rc->Render();
    // Rendering a hidden sprite directly fails too, and runs no callback.
    EXPECT_FALSE(s->Render(m_Rc));
    EXPECT_TRUE(g_Log.empty());
    // Drawing it now runs its callbacks as the frame does.
    s->Show(CKSHOW);
    EXPECT_TRUE(s->Render(m_Rc));
    EXPECT_EQ(g_Log, (std::vector<std::string>{"s:always"}));
}

TEST_F(ObjectCallbacks, AReplacingCallbackDrawsInsteadUnlessItAnswersFalse) {
    CKSprite *s = Solid("s", 0, 0, 4, 4, 0xFFFF0000u, true);
    // Any non-null argument would do; the sprite is simply at hand.
    s->SetRenderCallBack(Replace, s); // answers true: drawn by the callback
    m_Rc->Render();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFF00u);
    // Inside the sprite but outside the painted pixel: the clear colour shows that the sprite was
    // not drawn.
    EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
    s->SetRenderCallBack(Replace, nullptr); // answers false: drawn as usual after it
    m_Rc->Render();
    // The sprite is drawn after the callback and hides its yellow pixel.
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"replace", "replace"}));
    s->RemoveRenderCallBack();
    EXPECT_FALSE(s->HasRenderCallBack());
}

TEST_F(ObjectCallbacks, CallbacksMayRemoveCallbacksOrDestroyTheirObject) {
    char post[] = "post", other[] = "other";
    CKSprite *a = Solid("a", 0, 0, 2, 2, 0xFFFFFFFFu, false);
    // Runs in the pre phase, so the post callback it removes has not run yet and must not run in
    // this frame either. The first frame logs removed and a:other, the second only a:other.
    a->AddPreRenderCallBack(RemoveOthers, post);
    a->AddPostRenderCallBack(Note, post);
    a->AddPostRenderCallBack(Note, other);
    m_Rc->Render();
    m_Rc->Render();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"removed", "a:other", "a:other"}));

    g_Log.clear();
    a->Show(CKHIDE);
    CKSprite *b = Solid("b", 0, 0, 2, 2, 0xFFFF0000u, true);
    CKSprite *c = Solid("c", 4, 0, 2, 2, 0xFFFF0000u, true);
    // The id is kept because the pointer to c is not valid once c is destroyed; looking the id up
    // then gives null.
    const CK_ID cId = c->GetID();
    b->AddPreRenderCallBack(DestroySelf, nullptr);
    b->AddPostRenderCallBack(Note, post);
    c->AddPreRenderCallBack(Note, other);
    // b destroys itself and c before either is drawn: neither is drawn, b's
    // post-render callbacks still run (they may restore states).
    b->AddPreRenderCallBack(
        [](CKRenderContext *, CKRenderObject *o, void *id) {
            // This second pre callback still runs after DestroySelf and still uses the object, so
            // destroying an object must not free it, or the list being walked, until its callbacks
            // are done.
            o->GetCKContext()->DestroyObject(*static_cast<CK_ID *>(id));
            return true;
        },
        const_cast<CK_ID *>(&cId));
    m_Rc->Render();
    // There is no c:other entry: c was destroyed before its turn, so its own callbacks were
    // skipped.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"destroyed", "b:post"}));
    EXPECT_EQ(m_Context.GetObject(cId), nullptr);
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(Pixel(5, 1), 0xFF000000u);
}

TEST_F(ObjectCallbacks, ThreeDObjectsRunThemToo) {
    auto *camera = CKCast<CKCamera>(m_Context.CreateObject(CKCID_CAMERA, "cam"), CKCID_CAMERA);
    // A quarter turn of view from 10 units away shows 10 units to either side of the centre, so
    // the triangle, reaching 5, is in view.
    camera->SetFov(1.5707964f);
    const VxVector eye(0, 0, -10);
    camera->SetPosition(&eye);
    m_Rc->AttachViewpointToCamera(camera);
    auto *mesh = CKCast<CKMesh>(m_Context.CreateObject(CKCID_MESH, "quad"), CKCID_MESH);
    mesh->SetVertexCount(3);
    // This order makes the face point to -Z, towards the camera, so it is not culled.
    mesh->SetVertexPosition(0, VxVector(-5, -5, 0));
    mesh->SetVertexPosition(1, VxVector(-5, 5, 0));
    mesh->SetVertexPosition(2, VxVector(5, 5, 0));
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    auto *object = CKCast<CK3dObject>(m_Context.CreateObject(CKCID_3DOBJECT, "obj"), CKCID_3DOBJECT);
    object->SetCurrentMesh(mesh);
    char pre[] = "pre", post[] = "post";
    object->AddPreRenderCallBack(Note, pre);
    object->AddPostRenderCallBack(Note, post);
    object->SetRenderCallBack(Replace, object);
    // Recording has to be on before the frame is rendered, since the checks below count recorded
    // calls.
    m_Rc->SetRecordDrawCalls(true);
    m_Rc->Render();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"obj:pre", "replace", "obj:post"}));
    const auto objectCalls = [&] {
        return std::count_if(m_Rc->GetDrawCalls().begin(), m_Rc->GetDrawCalls().end(),
                             [](const CKDrawCall &c) { return c.kind == CKDrawCall::kObject3D; });
    };
    // The callback's own rectangle is recorded as another kind, so zero means that the object
    // itself was not drawn.
    EXPECT_EQ(objectCalls(), 0);
    // Empties the record so that the next count covers the second frame alone.
    m_Rc->ClearDrawCalls();
    object->SetRenderCallBack(Replace, nullptr);
    m_Rc->Render();
    EXPECT_EQ(objectCalls(), 1);
}

} // namespace
