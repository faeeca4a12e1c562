// Where a character's head looks when left to look about on its own.

#include "PersoFixture.h"

#include "plugin/characters/InteractManager.h"
#include "shared/GameOptions.h"

#include "os/Random.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace perso_testing;

bool SameDirection(const VxVector &a, const VxVector &b) {
    return (a - b).Magnitude() < 1e-3f;
}

class PersoHeadTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        front = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "Walker_FrontOfHead"));
        perso.AttachCharacter(character);
        g_InteractManager.BootInit();
    }
    CK3dEntity *Entity(const char *name) {
        return static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, name));
    }
    // An item whose walk position is at.
    CInteractItem *Item(const char *name, const VxVector &at, int arrow) {
        CInteractItem *item = g_InteractManager.AddItem(Entity(name), 1.0f, 1.0f, 1, 3, name, nullptr,
                                                        nullptr, arrow, false, 0.0f, false);
        item->SetWalkPosition(at);
        return item;
    }
    VxVector Toward(const VxVector &at) const {
        VxVector eye;
        front->GetPosition(&eye);
        return Normalize(at - eye);
    }

    CPerso perso;
    CK3dEntity *front = nullptr;
};

// The character faces -Z: the items ahead of it within its field of view are
// what it may look at, besides resting; items to take, warps and what lies
// behind are never looked at.
TEST_F(PersoHeadTest, TheRandomLookChoosesAmongTheItemsInViewOrRests) {
    const VxVector ahead(0.5f, 1.0f, -6.0f), takeAhead(-0.5f, 1.0f, -6.0f), behind(0.0f, 1.0f, 6.0f);
    Item("Lamp", ahead, kArrowAction);
    Item("Coin", takeAhead, kArrowTake);
    Item("Chest", behind, kArrowAction);
    CK3dEntity *door = Entity("Door");
    ASSERT_NE(g_InteractManager.AddWarpItem(VxVector(0.0f, 1.0f, -5.0f), VxVector(), door, nullptr, nullptr,
                                            false, kArrowWarp),
              nullptr);
    os::SeedRand(1);
    const int interval = 20; // each frame of 33 ms passes the next interval (10 to 29 ms)
    perso.StartRandomLook(interval, 1.5f, false);
    const VxVector rest = perso.GetHeadRestDirection();
    int rests = 0, atTheLamp = 0;
    for (int draw = 0; draw < 60; ++draw) {
        const VxVector look = perso.GetRandomLookDirection();
        if (SameDirection(look, rest))
            ++rests;
        else if (SameDirection(look, Toward(ahead)))
            ++atTheLamp;
        else
            ADD_FAILURE() << "looks at " << look.x << "," << look.y << "," << look.z;
    }
    EXPECT_GT(rests, 0);
    EXPECT_GT(atTheLamp, 0);
}

TEST_F(PersoHeadTest, WithNothingInViewTheRandomLookRests) {
    Item("Chest", VxVector(0.0f, 1.0f, 6.0f), kArrowAction);
    perso.StartRandomLook(20, 1.5f, false);
    const VxVector rest = perso.GetHeadRestDirection();
    for (int draw = 0; draw < 10; ++draw)
        EXPECT_TRUE(SameDirection(perso.GetRandomLookDirection(), rest)) << draw;
}

class ShadowTest : public PersoFixture {
protected:
    void SetUp() override {
        PersoFixture::SetUp();
        blob = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "Walker_Ombre_grande"));
        bone = Part("Bip01");
        const VxVector at(1.5f, 0.9f, -2.0f);
        bone->SetPosition(&at);
    }
    CK3dEntity *blob = nullptr;
    CKBodyPart *bone = nullptr;
};

// Blob shadows lie under their bones on the floor; the highest detail, which
// has real shadows, hides them unless the character forces them.
TEST_F(ShadowTest, BlobsFollowTheirBonesAndHideAtTheHighestDetail) {
    struct Case {
        int detail;
        bool forced, shown;
    };
    for (const Case &c :
         {Case{1, false, true}, Case{2, false, false}, Case{2, true, true}, Case{0, false, true}}) {
        g_GameOptions.SetDetailLevel(c.detail);
        CPerso perso;
        perso.AttachCharacter(character);
        perso.SetForceLQShadow(c.forced);
        blob->Show(CKSHOW);
        perso.UpdateShadows();
        EXPECT_EQ(blob->IsVisible(), c.shown) << "detail " << c.detail << " forced " << c.forced;
        if (!c.shown)
            continue;
        VxVector at, bonePosition;
        blob->GetPosition(&at);
        bone->GetPosition(&bonePosition);
        EXPECT_FLOAT_EQ(at.x, bonePosition.x);
        EXPECT_FLOAT_EQ(at.z, bonePosition.z);
        EXPECT_LT(at.y, bonePosition.y) << "on the floor, below the bone";
    }
}

} // namespace
