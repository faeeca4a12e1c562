// Keyed animations on characters: key interpolation, playback with root
// motion, transitions through the warper, and animation files.

#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares each component on its own, so eps bounds the error per axis, not the distance.
void ExpectNear(const VxVector &a, const VxVector &b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

VxQuaternion Yaw(float angle) {
    return VxQuaternion(VxVector::axisY(), angle);
}

// A character with a root part "Pere" (turned a quarter about Y, as the game
// expects its reference part) and a leg below it.
struct Walker {
    // Everything below is created in this context and lives in it, so each test that makes a
    // Walker starts from objects of its own.
    CKContext ctx;
    CKCharacter *character = nullptr;
    CKBodyPart *pere = nullptr;
    CKBodyPart *leg = nullptr;

    Walker() {
        character = static_cast<CKCharacter *>(ctx.CreateObject(CKCID_CHARACTER, "Walker"));
        pere = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Pere"));
        leg = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Leg"));
        character->AddBodyPart(pere);
        character->AddBodyPart(leg);
        leg->SetParent(pere, false);
    }

    // An animation keyed on the root (position and yaw, both linear from
    // frame 0 to `length`) and on the leg (a swing about X).
    CKKeyedAnimation *Animation(const char *name, float length, float fps, const VxVector &travel,
                                float turn = 0.0f) {
        // The travel is the whole way over the clip's length, added to a root height of 1, and the
        // turn is added to the root's quarter turn at rest. The leg goes from 0 to 1 radian, so
        // LegSwing() reads as frame / length: 0.5 at frame 15 of 30. That tells a test which frame
        // the pose shows.
        auto *a = static_cast<CKKeyedAnimation *>(ctx.CreateObject(CKCID_KEYEDANIMATION, name));
        a->SetLength(length);
        a->LinkToFrameRate(true, fps);
        auto *root = static_cast<CKObjectAnimation *>(ctx.CreateObject(CKCID_OBJECTANIMATION));
        root->SetEntity(pere);
        root->AddPositionKey(0.0f, {0.0f, 1.0f, 0.0f});
        root->AddPositionKey(length, VxVector(0.0f, 1.0f, 0.0f) + travel);
        root->AddRotationKey(0.0f, Yaw(kPi / 2));
        root->AddRotationKey(length, Yaw(kPi / 2 + turn));
        a->AddAnimation(root);
        auto *swing = static_cast<CKObjectAnimation *>(ctx.CreateObject(CKCID_OBJECTANIMATION));
        swing->SetEntity(leg);
        swing->AddRotationKey(0.0f, VxQuaternion(VxVector::axisX(), 0.0f));
        swing->AddRotationKey(length, VxQuaternion(VxVector::axisX(), 1.0f));
        a->AddAnimation(swing);
        // The character refuses clips that were not added to it, as SwitchRequeueAndRefusal shows
        // with its stranger.
        character->AddAnimation(a);
        return a;
    }

    VxVector Position() const {
        VxVector p;
        character->GetPosition(&p);
        return p;
    }
    // About X alone a quaternion is x = sin(a/2), w = cos(a/2), so twice atan2(x, w) gives the
    // angle back with its sign.
    float LegSwing() const {
        VxQuaternion q;
        q.FromMatrix(leg->GetLocalMatrix());
        return 2.0f * std::atan2(q.x, q.w);
    }
};

} // namespace

TEST(KeyedAnimation, TracksInterpolateAndHoldTheirEnds) {
    CKContext ctx;
    auto *track = static_cast<CKObjectAnimation *>(ctx.CreateObject(CKCID_OBJECTANIMATION));
    VxVector p;
    EXPECT_FALSE(track->EvaluatePosition(0.0f, p));
    // Keys come in out of order, and the one at frame 20 comes twice. The second takes the first
    // one's place, which leaves three.
    track->AddPositionKey(10.0f, {10.0f, 0.0f, 0.0f});
    track->AddPositionKey(0.0f, {0.0f, 0.0f, 0.0f});
    track->AddPositionKey(20.0f, {10.0f, 5.0f, 0.0f});
    track->AddPositionKey(20.0f, {10.0f, 10.0f, 0.0f}); // replaces
    // NaN has no place in the order of frames, so the key is refused and not counted.
    EXPECT_FALSE(track->AddPositionKey(std::numeric_limits<float>::quiet_NaN(), {}));
    EXPECT_EQ(track->GetPositionKeyCount(), 3);
    const struct {
        float frame;
        VxVector expected;
    } cases[] = {{-5.0f, {0, 0, 0}}, {2.5f, {2.5f, 0, 0}}, {15.0f, {10, 5, 0}}, {99.0f, {10, 10, 0}}};
    // Before the first key and after the last the end value holds. Frame 2.5 is a quarter of the
    // way to x = 10; frame 15 lies halfway from y = 0 to 10, giving 5. With the replaced key it
    // would give 2.5.
    for (const auto &c : cases) {
        ASSERT_TRUE(track->EvaluatePosition(c.frame, p));
        ExpectNear(p, c.expected);
    }
    track->AddRotationKey(0.0f, Yaw(0.0f));
    track->AddRotationKey(10.0f, Yaw(1.0f));
    VxQuaternion q;
    ASSERT_TRUE(track->EvaluateRotation(2.5f, q));
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.25f, 1e-5f);
    // Drops the position keys alone; the rotation keys stay.
    track->DeleteController(CKANIMATION_CONTROLLER_POS);
    EXPECT_FALSE(track->HasPositionController());
    EXPECT_FALSE(track->EvaluatePosition(5.0f, p));
    EXPECT_TRUE(track->HasRotationController());
}

TEST(KeyedAnimation, FramesAndRatesNeverDivideByZero) {
    CKContext ctx;
    auto *a = static_cast<CKKeyedAnimation *>(ctx.CreateObject(CKCID_KEYEDANIMATION, "A"));
    a->SetLength(30.0f);
    a->LinkToFrameRate(true, 15.0f);
    EXPECT_FLOAT_EQ(a->GetNextFrame(1000.0f), 15.0f); // not wrapped
    // Past the end the frame is held at the length, and NaN becomes 0 so that it can't spread into
    // later sums.
    a->SetFrame(40.0f);
    EXPECT_FLOAT_EQ(a->GetFrame(), 30.0f);
    a->SetFrame(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(a->GetFrame(), 0.0f);
    // A linked rate of 0 stands still. Unlinked, the same 100 ms at 30 fps give 3 frames.
    a->LinkToFrameRate(true, 0.0f);
    EXPECT_EQ(a->GetNextFrame(100.0f), 0.0f);
    a->LinkToFrameRate(false);
    EXPECT_FLOAT_EQ(a->GetNextFrame(100.0f), 3.0f); // its own 30 fps
}

TEST(CharacterAnimation, WalkLoopMovesByItsStrideOverAnyFrameSplit) {
    Walker w;
    // 30 frames at 30 fps with a stride of 1.5 along the character's -Z.
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 30.0f, {0.0f, 0.0f, -1.5f});
    VxVector start(2.0f, 0.0f, 3.0f);
    w.character->SetPosition(&start);
    w.character->Rotate(&VxVector::axisY(), kPi / 2); // forward (-Z) now points to -X
    ASSERT_EQ(w.character->SetActiveAnimation(walk), CK_OK);
    // 45 frames (1500 ms) in uneven steps, across a loop.
    float total = 0.0f;
    // The steps add up to 1178 ms and the last call brings the missing 322. The clip ends at 1000
    // ms, inside the 400 ms step (777 to 1177), so that step has to add the rest of one round to
    // the start of the next.
    for (float ms : {66.0f, 66.0f, 13.0f, 500.0f, 66.0f, 66.0f, 400.0f, 1.0f})
        w.character->ProcessAnimation(ms), total += ms;
    w.character->ProcessAnimation(1500.0f - total);
    EXPECT_NEAR(walk->GetFrame(), 15.0f, 1e-3f);
    // 45 frames are one and a half rounds: 1.5 * 1.5 = 2.25.
    ExpectNear(w.Position(), start + VxVector(-2.25f, 0.0f, 0.0f), 1e-3f);
    // The root stays on the character's origin horizontally, at its keyed height.
    VxVector root;
    w.pere->GetPosition(&root);
    ExpectNear(root, w.Position() + VxVector(0.0f, 1.0f, 0.0f), 1e-3f);
    EXPECT_NEAR(w.LegSwing(), 0.5f, 1e-3f);
}

TEST(CharacterAnimation, DeletedPositionControllerCarriesNoMotion) {
    Walker w;
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 30.0f, {0.0f, 0.0f, -1.5f});
    // Only the root's position track goes; 700 ms would otherwise be 21 frames and 1.05 of travel.
    walk->GetAnimation(w.pere)->DeleteController(CKANIMATION_CONTROLLER_POS);
    w.character->SetActiveAnimation(walk);
    w.character->ProcessAnimation(700.0f);
    ExpectNear(w.Position(), VxVector(0.0f));
}

TEST(CharacterAnimation, OrientationFlagTurnsTheCharacterByTheKeyedYaw) {
    Walker w;
    CKKeyedAnimation *turn = w.Animation("Turn", 20.0f, 15.0f, {}, kPi / 2);
    turn->SetCharacterOrientation(true);
    w.character->SetActiveAnimation(turn);
    w.character->ProcessAnimation(1000.0f); // 15 of 20 frames
    VxVector dir;
    w.character->GetOrientation(&dir, nullptr);
    // At rest the direction is +Z; 15 of 20 frames give three quarters of pi/2, which is 3 * pi/8,
    // turned towards +X.
    ExpectNear(dir, VxVector(std::sin(kPi * 3 / 8), 0.0f, std::cos(kPi * 3 / 8)));
    // The root keeps its rest pose in the turned character: local +X along -Z.
    EXPECT_NEAR(w.pere->GetLocalMatrix().m[0][2], -1.0f, 1e-4f);

    // Without the flag the yaw stays in the root's pose.
    Walker plain;
    CKKeyedAnimation *still = plain.Animation("Turn", 20.0f, 15.0f, {}, kPi / 2);
    plain.character->SetActiveAnimation(still);
    plain.character->ProcessAnimation(1000.0f);
    plain.character->GetOrientation(&dir, nullptr);
    ExpectNear(dir, VxVector(0.0f, 0.0f, 1.0f));
}

TEST(CharacterAnimation, WarpShowsTheWarperForTheWarpFrames) {
    Walker w;
    CKKeyedAnimation *idle = w.Animation("Idle", 10.0f, 15.0f, {});
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 15.0f, {0.0f, 0.0f, -1.5f});
    w.character->SetActiveAnimation(idle);
    w.character->ProcessAnimation(400.0f); // frame 6: leg at 0.6
    ASSERT_EQ(w.character->SetNextActiveAnimation(walk, CK_TRANSITION_WARP, 4.0f), CK_OK);
    ASSERT_NE(w.character->GetActiveAnimation(), nullptr);
    EXPECT_STREQ(w.character->GetActiveAnimation()->GetName(), "Warper");
    EXPECT_EQ(w.character->GetActiveAnimation(), w.character->GetWarper());
    // During the warp the target stays the next animation; it becomes the active one only when the
    // warp is over, and no next one remains.
    EXPECT_EQ(w.character->GetNextActiveAnimation(), walk);
    // The warp runs at the clips' 15 fps, so 2000/15 ms are two frames. The walk waits at frame 0
    // meanwhile, and time left over after the warp goes to it.
    w.character->ProcessAnimation(2000.0f / 15.0f); // 2 of 4 warp frames
    EXPECT_STREQ(w.character->GetActiveAnimation()->GetName(), "Warper");
    EXPECT_NEAR(w.LegSwing(), 0.3f, 1e-3f);         // halfway from 0.6 to the walk's 0
    w.character->ProcessAnimation(3000.0f / 15.0f); // 2 more, then 1 into the walk
    EXPECT_EQ(w.character->GetActiveAnimation(), walk);
    EXPECT_EQ(w.character->GetNextActiveAnimation(), nullptr);
    EXPECT_NEAR(walk->GetFrame(), 1.0f, 1e-3f);
}

TEST(CharacterAnimation, WarpWaitsForTheEndOfAnUninterruptibleAnimation) {
    Walker w;
    CKKeyedAnimation *stop = w.Animation("Stop", 10.0f, 15.0f, {});
    CKKeyedAnimation *idle = w.Animation("Idle", 10.0f, 15.0f, {});
    // In the test above, the idle clip was left at once at frame 6. This flag makes the warp wait
    // for the end.
    stop->SetCanBeInterrupt(false);
    w.character->SetActiveAnimation(stop);
    w.character->SetNextActiveAnimation(idle, CK_TRANSITION_WARP, 2.0f);
    EXPECT_EQ(w.character->GetActiveAnimation(), stop);
    EXPECT_EQ(w.character->GetNextActiveAnimation(), idle);
    // Nine of ten frames, one short of the end. Of the two frames that follow, one finishes the
    // clip and one is the first of the two warp frames, so the warper is still active.
    w.character->ProcessAnimation(9000.0f / 15.0f);
    EXPECT_EQ(w.character->GetActiveAnimation(), stop);
    w.character->ProcessAnimation(2000.0f / 15.0f); // the end, then 1 warp frame
    EXPECT_EQ(w.character->GetActiveAnimation(), w.character->GetWarper());
    EXPECT_EQ(w.character->GetNextActiveAnimation(), idle);
}

TEST(CharacterAnimation, SwitchRequeueAndRefusal) {
    Walker w;
    CKKeyedAnimation *idle = w.Animation("Idle", 10.0f, 15.0f, {});
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 15.0f, {0.0f, 0.0f, -1.5f});
    // In the context but never added to the character, which is why both calls refuse it and
    // nothing becomes active.
    auto *stranger = static_cast<CKKeyedAnimation *>(w.ctx.CreateObject(CKCID_KEYEDANIMATION, "Other"));
    EXPECT_EQ(w.character->SetNextActiveAnimation(stranger, CK_TRANSITION_SWITCH), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(w.character->SetActiveAnimation(stranger), CKERR_INVALIDPARAMETER);
    EXPECT_EQ(w.character->GetActiveAnimation(), nullptr);

    w.character->SetActiveAnimation(walk);
    w.character->ProcessAnimation(1000.0f);
    // The active one queued again goes on without a restart, and loops.
    ASSERT_EQ(w.character->SetNextActiveAnimation(walk, CK_TRANSITION_WARP, 3.0f), CK_OK);
    EXPECT_EQ(w.character->GetActiveAnimation(), walk);
    EXPECT_FLOAT_EQ(walk->GetFrame(), 15.0f);
    // 15 more frames from 15 reach the end at 30, which wraps to 0. A restart would give 15.
    w.character->ProcessAnimation(1000.0f);
    EXPECT_NEAR(walk->GetFrame(), 0.0f, 1e-3f);
    EXPECT_EQ(w.character->GetNextActiveAnimation(), nullptr);
    // 0xC1 switches at once, from frame 0.
    idle->SetFrame(7.0f);
    // The frame 7 set above shows that the switch itself resets the clip.
    ASSERT_EQ(w.character->SetNextActiveAnimation(idle, CK_TRANSITION_SWITCH, 5.0f), CK_OK);
    EXPECT_EQ(w.character->GetActiveAnimation(), idle);
    EXPECT_EQ(idle->GetFrame(), 0.0f);
    EXPECT_EQ(w.character->SetNextActiveAnimation(nullptr, CK_TRANSITION_SWITCH), CK_OK);
    EXPECT_EQ(w.character->GetNextActiveAnimation(), nullptr);
}

TEST(CharacterAnimation, DegenerateAnimationsHoldFrameZero) {
    const struct {
        float length, fps, ms;
    } cases[] = {{0.0f, 15.0f, 100.0f},
                 {30.0f, 0.0f, 100.0f},
                 {30.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f},
                 {30.0f, 15.0f, std::numeric_limits<float>::quiet_NaN()},
                 {30.0f, 15.0f, -50.0f}};
    for (const auto &c : cases) {
        Walker w;
        // Built with ordinary values first, so the keys still reach frame 30 and only the case's
        // one odd value differs.
        CKKeyedAnimation *a = w.Animation("A", 30.0f, 15.0f, {0.0f, 0.0f, -1.0f});
        a->SetLength(c.length);
        a->LinkToFrameRate(true, c.fps);
        w.character->SetActiveAnimation(a);
        w.character->ProcessAnimation(c.ms);
        // Neither a zero length or rate, nor NaN, nor negative time may move the clip.
        EXPECT_EQ(a->GetFrame(), 0.0f);
        const VxVector p = w.Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        ExpectNear(p, VxVector(0.0f));
    }
}

TEST(CharacterAnimation, FrozenPartsAndHiddenCharacters) {
    Walker w;
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 15.0f, {0.0f, 0.0f, -1.5f});
    w.character->SetActiveAnimation(walk);
    w.leg->SetFlags(CK_3DENTITY_NOTANIMATED);
    w.character->ProcessAnimation(1000.0f);
    EXPECT_NEAR(w.LegSwing(), 0.0f, 1e-5f);
    w.leg->SetFlags(0);
    w.character->Show(CKHIDE);
    w.character->ProcessAnimation(10.0f);
    EXPECT_NEAR(w.LegSwing(), 0.0f, 1e-5f); // hidden: the frame moves, the pose does not
    // Still hidden, the character is asked for one pose all the same. A step of 0 ms is enough:
    // the leg goes to 15.15 / 30 = 0.505, the frame reached while hidden, and the flag is cleared
    // again.
    w.character->ModifyMoveableFlags(VX_MOVEABLE_REPOSE, 0);
    w.character->ProcessAnimation(0.0f);
    EXPECT_NEAR(w.LegSwing(), walk->GetFrame() / 30.0f, 1e-4f);
    EXPECT_EQ(w.character->GetMoveableFlags() & VX_MOVEABLE_REPOSE, 0u);
}

TEST(CharacterAnimation, AlignMovesTheCharacterUnderItsRoot) {
    Walker w;
    VxVector root(3.0f, 1.0f, -2.0f);
    w.pere->SetPosition(&root);
    // Takes x and z from the root and leaves the character's own height of 0. The root must keep
    // its place in the world, though the character moves under it.
    w.character->AlignCharacterWithRootPosition();
    ExpectNear(w.Position(), VxVector(3.0f, 0.0f, -2.0f));
    VxVector after;
    w.pere->GetPosition(&after);
    ExpectNear(after, root);
}

TEST(CharacterAnimation, AutomaticCharactersFollowTheFrameTime) {
    Walker w;
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 15.0f, {0.0f, 0.0f, -1.5f});
    w.character->SetActiveAnimation(walk);
    // No ProcessAnimation() call here: Process() advances the clip itself, by 20 ms at 15 fps =
    // 0.3 frame. With automatic processing off, a second Process() leaves the frame alone.
    w.ctx.GetTimeManager()->SetLastDeltaTime(20.0f);
    w.ctx.Play();
    w.ctx.Process();
    EXPECT_NEAR(walk->GetFrame(), 0.3f, 1e-4f);
    w.character->SetAutomaticProcess(false);
    w.ctx.Process();
    EXPECT_NEAR(walk->GetFrame(), 0.3f, 1e-4f);
}

TEST(AnimationFiles, LoadOntoACharacterBindsTracksByPartName) {
    Walker w;
    const char *file = R"({"format":"morvane-composition","version":1,"objects":[
        {"id":1,"class":"Keyed Animation","name":"Marche","length":30,"fps":30,"linkedFps":15,
         "flags":16,"interruptible":false,"tracks":[2,3]},
        {"id":2,"class":"Object Animation","part":"Pere","position":[[0,0,1,0],[30,0,1,-1.5]]},
        {"id":3,"class":"Object Animation","part":"Missing","rotation":[[0,0,0,0,1]]}]})";
    std::vector<CKObject *> created;
    ASSERT_EQ(w.character->LoadAnimationOnCharacter(file, std::strlen(file), &created), CK_OK);
    // The objects come back in the order of the file. A track whose part the character lacks is
    // still loaded, but with no entity.
    ASSERT_EQ(created.size(), 3u);
    auto *marche = static_cast<CKKeyedAnimation *>(created[0]);
    EXPECT_EQ(w.character->GetAnimation(0), marche);
    EXPECT_EQ(marche->GetCharacter(), w.character);
    EXPECT_FLOAT_EQ(marche->GetLinkedFrameRate(), 15.0f);
    EXPECT_TRUE(marche->IsCharacterOrientation());
    EXPECT_FALSE(marche->CanBeInterrupt());
    EXPECT_EQ(marche->GetAnimation(w.pere), created[1]);
    EXPECT_EQ(static_cast<CKObjectAnimation *>(created[2])->GetEntity(), nullptr);
    // Destroying the animation takes its tracks and leaves the character.
    const CK_ID track = created[1]->GetID();
    w.ctx.DestroyObject(marche);
    EXPECT_EQ(w.character->GetAnimationCount(), 0);
    EXPECT_EQ(w.ctx.GetObject(track), nullptr);
}

TEST(AnimationFiles, HostileFilesLoadNothing) {
    // In turn: nothing at all, a cut-off text, a class that is not for animations, a track id with
    // no object, a position key of three numbers instead of four, a string for a number, and a
    // rate of 0. One has a good object before the bad one, so loading must be all or nothing.
    const char *files[] = {
        "",
        "{",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Behavior"}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Keyed Animation","tracks":[9]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[
            {"id":1,"class":"Keyed Animation","tracks":[2]},
            {"id":2,"class":"Object Animation","part":"Pere","position":[[0,1,2]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[
            {"id":1,"class":"Object Animation","rotation":[[0,0,0,0,"x"]]}]})",
        R"({"format":"morvane-composition","version":1,"objects":[{"id":1,"class":"Keyed Animation","fps":0}]})",
    };
    for (const char *file : files) {
        Walker w;
        // Counted after the Walker has made its own objects, so any object left over from a failed
        // load shows.
        const int before = w.ctx.GetObjectCount();
        std::vector<CKObject *> created;
        EXPECT_EQ(w.character->LoadAnimationOnCharacter(file, std::strlen(file), &created), CKERR_INVALIDFILE)
            << file;
        EXPECT_TRUE(created.empty());
        EXPECT_EQ(w.ctx.GetObjectCount(), before);
        EXPECT_EQ(w.character->GetAnimationCount(), 0);
    }
}

TEST(AnimationFiles, CharacterCompositionKeepsRootFloorReferenceAndKeys) {
    Walker w;
    CKKeyedAnimation *walk = w.Animation("Walk", 30.0f, 30.0f, {0.0f, 0.0f, -1.5f});
    // Set away from the default, so that the flag has to come through the file.
    walk->SetCanBeInterrupt(false);
    auto *floorRef = static_cast<CK3dEntity *>(w.ctx.CreateObject(CKCID_3DENTITY, "FloorRef"));
    floorRef->SetParent(w.character);
    w.character->SetFloorReferenceObject(floorRef);
    w.character->SetRootBodyPart(w.pere);
    std::vector<CKObject *> all{w.character, w.pere, w.leg, walk, floorRef};
    // The tracks are objects of their own, so they are listed next to the clip they belong to.
    for (int i = 0; i < walk->GetAnimationCount(); ++i)
        all.push_back(walk->GetAnimation(i));
    // A second context shares no pointers with the first, so the copies are found by name.
    CKContext other;
    std::string error;
    ASSERT_EQ(other.LoadFromText(w.ctx.SaveToText(all), nullptr, 0, &error), CK_OK) << error;
    auto *c = static_cast<CKCharacter *>(other.GetObjectByNameAndClass("Walker", CKCID_CHARACTER));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetRootBodyPart(), nullptr);
    EXPECT_STREQ(c->GetRootBodyPart()->GetName(), "Pere");
    ASSERT_NE(c->GetFloorReferenceObject(), nullptr);
    EXPECT_STREQ(c->GetFloorReferenceObject()->GetName(), "FloorRef");
    auto *walk2 = static_cast<CKKeyedAnimation *>(c->GetAnimation(0));
    ASSERT_NE(walk2, nullptr);
    EXPECT_FALSE(walk2->CanBeInterrupt());
    c->SetActiveAnimation(walk2);
    c->ProcessAnimation(500.0f);
    VxVector p;
    c->GetPosition(&p);
    // 500 ms at 30 fps are 15 of 30 frames, half the stride of 1.5, so the root, its keys and the
    // rate all came through.
    ExpectNear(p, VxVector(0.0f, 0.0f, -0.75f), 1e-3f);
}
