/*
 * Drives the global pan manager through an engine context with an 800 by 600 render context,
 * checking how a scene picture larger than the screen is scrolled. SetScene takes the picture's
 * size and looks up a curve by scene number; FollowTarget turns the target's place along that
 * curve into a scroll, ScrollTo goes there at once or with an eased velocity, and the scroll ends
 * up as an offset in the camera's projection matrix. A scene has to be set before the manager can
 * follow, and text already reported must be drained from the capture before new text is compared.
 */
#include "plugin/media/PanManager.h"
#include "engine/CK3dEntity.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKCurve.h"
#include "engine/CKRenderContext.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTimeManager.h"
#include "plugin/characters/Nirelia.h"
#include "plugin/core/Globals.h"
#include "plugin/framework/SceneManager.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace testing_support {
namespace {

// Members are destroyed in reverse order, so the globals guard goes first, while the context and
// the objects the plugin globals point to still exist. The capture is built before the context and
// outlives it.
class PanManagerTest : public ::testing::Test {
protected:
    // The 800 by 600 render context is the screen that the pan sizes below are measured against.
    // g_SceneNumber has to be non-zero, because following does nothing while it is 0, and the
    // attached heroine is the target used when no other is set.
    void SetUp() override {
        g_NemoContext = &context;
        render = context.GetRenderManager()->CreateRenderContext(800, 600);
        g_SceneNumber = 11240;
        heroine = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Nirelia"));
        heroine->SetFloorReferenceObject(
            static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DENTITY, "Feet")));
        g_Nirelia.AttachCharacter(heroine);
    }
    // The scene's curve from (x0, 0, 0) to (x1, 0, 0).
    CKCurve *Curve(const char *name, float x0, float x1, int points = 2) {
        // Point 0 lies at x0 and any later point at x1, so a third point coincides with the
        // second, and with a single point x1 goes unused.
        auto *curve = static_cast<CKCurve *>(context.CreateObject(CKCID_CURVE, name));
        for (int i = 0; i < points; ++i) {
            auto *point = static_cast<CKCurvePoint *>(context.CreateObject(CKCID_CURVEPOINT));
            const VxVector position(i == 0 ? x0 : x1, 0.0f, 0.0f);
            point->SetPosition(&position);
            curve->AddControlPoint(point);
        }
        return curve;
    }
    void PlaceHeroine(float x) {
        const VxVector position(x, 0.0f, 0.0f);
        heroine->SetPosition(&position);
    }
    // A field of view of 1 radian gives a half angle of 0.5, which the projection test uses for
    // its cotangent. The name matters: Camera01 receives the pan offset, Closeup does not.
    CKCamera *Camera(const char *name) {
        auto *camera = static_cast<CKCamera *>(context.CreateObject(CKCID_CAMERA, name));
        camera->SetFov(1.0f);
        render->AttachViewpointToCamera(camera);
        return camera;
    }
    // The eased scroll takes its step from this time, so it has to be set before the ScrollTo or
    // Process call that should use it.
    void Frame(float ms) { context.GetTimeManager()->SetLastDeltaTime(ms); }

    DebugCapture capture;
    CKContext context;
    CKRenderContext *render = nullptr;
    CKCharacter *heroine = nullptr;
    PluginGlobalsGuard globals;
};

// A pan of exactly the screen's size leaves no room to scroll. This scene has no curve either, yet
// nothing is reported, while the 1600 wide pan without a curve raises an assert.
TEST_F(PanManagerTest, SceneOfScreenSizeIsNeitherFollowedNorShifted) {
    Camera("Camera01");
    const VxMatrix before = render->GetProjectionTransformationMatrix();
    g_PanManager.SetScene(11240, 800, 600);
    PlaceHeroine(100.0f);
    g_PanManager.FollowTarget(true);
    EXPECT_FALSE(g_PanManager.IsScrollable());
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
    EXPECT_EQ(g_PanManager.GetCurve(), nullptr);
    // Centred: no shift, and the stand-in's own projection already has these cotangents.
    EXPECT_EQ(render->GetProjectionTransformationMatrix()[2][0], 0.0f);
    EXPECT_EQ(render->GetProjectionTransformationMatrix()[2][1], 0.0f);
    EXPECT_EQ(render->GetProjectionTransformationMatrix()[2][2], before[2][2]);
    EXPECT_EQ(capture.Take(), "");
}

TEST_F(PanManagerTest, SetSceneSetsThePanRectangleAndFindsTheCurve) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 700);
    // The rectangle is the screen grown by half the extra size on both sides. 1600 - 800 = 800
    // extra gives -400 and 800 + 400 = 1200; 700 - 600 = 100 extra gives -50 and 600 + 50 = 650.
    const float *rect = g_PanManager.GetPanRect();
    EXPECT_EQ(rect[0], -400.0f);
    EXPECT_EQ(rect[1], -50.0f);
    EXPECT_EQ(rect[2], 1200.0f);
    EXPECT_EQ(rect[3], 650.0f);
    EXPECT_NE(g_PanManager.GetCurve(), nullptr);
    EXPECT_EQ(g_PanManager.GetTarget(), heroine);
    EXPECT_EQ(capture.Take(), "");
}

TEST_F(PanManagerTest, MissingOrMalformedCurvesAreReported) {
    // The pan is wider than the screen, so it needs a curve, and the name it looks for is built
    // from the scene number.
    g_PanManager.SetScene(11240, 1600, 600);
    EXPECT_EQ(capture.Take(), "Assert: CPanManager: Could not find curve for pan named 'Curve11240'\n");
    EXPECT_EQ(g_PanManager.GetCurve(), nullptr);

    // More points: reported, followed through the first two.
    Curve("Curve11240", 0.0f, 10.0f, 3);
    // Setting the same scene number again repeats the search, so a curve created since the last
    // call is found.
    g_PanManager.SetScene(11240, 1600, 600);
    EXPECT_EQ(capture.Take(), "Assert: CPanManager: Curve 'Curve11240' must have only 2 control point\n");
    EXPECT_NE(g_PanManager.GetCurve(), nullptr);

    // One point: reported, and never followed (there is no point 1 to read).
    g_SceneNumber = 11250;
    Curve("Curve11250", 0.0f, 0.0f, 1);
    g_PanManager.SetScene(11250, 1600, 600);
    EXPECT_EQ(capture.Take(), "Assert: CPanManager: Curve 'Curve11250' must have only 2 control point\n");
    EXPECT_EQ(g_PanManager.GetCurve(), nullptr);
    // The heroine is moved off the origin and the follow is immediate, so a scroll of 0 can only
    // mean that the follow was skipped.
    PlaceHeroine(5.0f);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
}

TEST_F(PanManagerTest, FollowingProjectsTheTargetOnTheCurveAndClamps) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    // The scrollable range is 1600 - 800 = 800 over a curve 10 units long. 5 is half way and gives
    // 400; 15 and -3 lie beyond the ends and are held at 800 and 0. 3.33 gives 266.4, which is
    // floored to 266.
    struct Case {
        float heroineX, scrollX;
    } cases[] = {{5.0f, 400.0f}, {2.5f, 200.0f}, {15.0f, 800.0f}, {-3.0f, 0.0f}, {3.33f, 266.0f}};
    for (const Case &c : cases) {
        PlaceHeroine(c.heroineX);
        g_PanManager.FollowTarget(true);
        EXPECT_EQ(g_PanManager.GetScrollX(), c.scrollX) << c.heroineX;
        EXPECT_EQ(g_PanManager.GetScrollY(), 0.0f) << c.heroineX;
    }
}

TEST_F(PanManagerTest, FollowingWaitsForAScriptOffsetAndAScene) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    PlaceHeroine(5.0f);
    // A script that holds the offset blocks even an immediate follow; the heroine stands half way,
    // so the scroll would otherwise become 400.
    g_PanManager.SetScriptOffset(true);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
    g_PanManager.SetScriptOffset(false);
    // The script offset is released first, so this second refusal comes from the scene number
    // alone. The manager still knows its scene, which is why restoring the number is enough to
    // follow again without another SetScene.
    g_SceneNumber = 0;
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
    g_SceneNumber = 11240;
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 400.0f);
}

TEST_F(PanManagerTest, DuringASceneChangeOnlyTheImmediateFollowMoves) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    PlaceHeroine(10.0f);
    // A frame of non-zero length is needed for the later check: with no time passed the eased
    // velocity would stay 0 even when following works.
    Frame(20.0f);
    g_SceneManager.StartSceneChange(20000);
    ASSERT_TRUE(g_SceneManager.IsChangingScene());
    g_PanManager.Process();
    EXPECT_EQ(g_PanManager.GetVelocityX(), 0.0f);
    // The heroine stands at the end of the curve, so the immediate follow jumps over the full 800
    // while the eased one in Process stays still.
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 800.0f);
    g_SceneManager.OnCKReset();
    ASSERT_FALSE(g_SceneManager.IsChangingScene());
    // Back to 0, so that the heroine is 800 pixels ahead again and Process has a distance to
    // accelerate over.
    g_PanManager.ScrollTo(0.0f, 0.0f, true);
    g_PanManager.Process();
    EXPECT_GT(g_PanManager.GetVelocityX(), 0.0f);
}

TEST_F(PanManagerTest, CoincidentCurvePointsAreNotFollowed) {
    // Both ends at 4 make a curve of length zero. Projecting on it would divide by that length, so
    // the scroll has to stay at 0 instead of turning into NaN.
    Curve("Curve11240", 4.0f, 4.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    PlaceHeroine(5.0f);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
    EXPECT_FALSE(std::isnan(g_PanManager.GetScrollX()));
}

TEST_F(PanManagerTest, ATargetSetByScriptIsFollowedAndNullMeansTheHeroine) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    auto *other = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Crow"));
    const VxVector crow(10.0f, 0.0f, 0.0f);
    other->SetPosition(&crow);
    // The heroine waits at the start and the crow at the end of the curve, so scrolls of 0 and 800
    // tell which of the two was followed.
    PlaceHeroine(0.0f);
    g_PanManager.SetTarget(other);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 800.0f);
    g_PanManager.SetTarget(nullptr);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
}

TEST_F(PanManagerTest, EasedScrollAcceleratesUpToItsCapAndStaysOutsideTheDeadZone) {
    g_PanManager.SetScene(11240, 1600, 600);
    // Drops the assert about the missing curve. ScrollTo takes pixel positions directly, so it
    // works without a curve.
    capture.Take();
    Frame(10.0f); // k = 0.1, so 1.2 pixels per frame per frame
    // 130 pixels ahead of the scroll: the velocity grows by 1.2 a frame.
    g_PanManager.ScrollTo(130.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(g_PanManager.GetVelocityX(), 1.2f);
    // The position is floored to whole pixels: a velocity of 1.2 moves the scroll from 0 to 1.
    EXPECT_EQ(g_PanManager.GetScrollX(), 1.0f);
    // Far ahead, the cap is 0.28 of the distance past the dead zone.
    Frame(66.0f); // k = 4.356
    // The dead zone is 30 pixels, so a target 130 ahead gives a cap of 0.28 x 100 = 28. One frame
    // would add 12 x 4.356, about 52, so the cap holds from the first pass on. Forty steps of
    // about 28 exceed the 800 of range, so the loop also runs into the end of the pan.
    for (int i = 0; i < 40; ++i) {
        const float scroll = g_PanManager.GetScrollX();
        g_PanManager.ScrollTo(scroll + 130.0f, 0.0f, false);
        EXPECT_LE(g_PanManager.GetVelocityX(), 28.0f);
    }
    EXPECT_FLOAT_EQ(g_PanManager.GetVelocityX(), 28.0f);
    // Never past the end of the pan; the velocity is not touched by the clamp.
    EXPECT_EQ(g_PanManager.GetScrollX(), 800.0f);
    EXPECT_FLOAT_EQ(g_PanManager.GetVelocityX(), 28.0f);
}

TEST_F(PanManagerTest, InsideTheDeadZoneTheVelocityDecaysToZeroWithoutTurning) {
    g_PanManager.SetScene(11240, 1600, 600);
    capture.Take();
    Frame(10.0f);
    // Three frames at 1.2 each build up 3.6. The cap for 200 pixels ahead is 0.28 x 170 = 47.6, so
    // it plays no part.
    for (int i = 0; i < 3; ++i)
        g_PanManager.ScrollTo(g_PanManager.GetScrollX() + 200.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(g_PanManager.GetVelocityX(), 3.6f);
    std::vector<float> velocities;
    for (int i = 0; i < 5; ++i) {
        // The target is set from the current scroll, which keeps it 20 pixels ahead, inside the 30
        // pixel dead zone, however far the scroll has coasted.
        g_PanManager.ScrollTo(g_PanManager.GetScrollX() + 20.0f, 0.0f, false);
        velocities.push_back(g_PanManager.GetVelocityX());
    }
    EXPECT_FLOAT_EQ(velocities[0], 2.4f);
    EXPECT_FLOAT_EQ(velocities[1], 1.2f);
    // Compared exactly, because the last step has to land on 0 itself: a small remainder or an
    // overshoot below 0 would make the picture creep or turn back.
    EXPECT_EQ(velocities[2], 0.0f);
    EXPECT_EQ(velocities[3], 0.0f);
    EXPECT_EQ(velocities[4], 0.0f);

    // Going left, the same on the other side.
    g_PanManager.ScrollTo(200.0f, 0.0f, true);
    for (int i = 0; i < 2; ++i)
        g_PanManager.ScrollTo(100.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(g_PanManager.GetVelocityX(), -2.4f);
    for (int i = 0; i < 4; ++i)
        g_PanManager.ScrollTo(g_PanManager.GetScrollX() - 10.0f, 0.0f, false);
    EXPECT_EQ(g_PanManager.GetVelocityX(), 0.0f);
}

TEST_F(PanManagerTest, ImmediateScrollFloorsAndClampsBothAxes) {
    g_PanManager.SetScene(11240, 1600, 900);
    capture.Take();
    // The ranges are 1600 - 800 = 800 across and 900 - 600 = 300 down. Flooring -0.5 gives -1,
    // which the clamp brings to 0, and 400 down is held at 300.
    struct Case {
        float x, y, scrollX, scrollY;
    } cases[] = {{1200.0f, 0.0f, 800.0f, 0.0f}, {12.7f, 99.9f, 12.0f, 99.0f}, {-0.5f, 400.0f, 0.0f, 300.0f}};
    for (const Case &c : cases) {
        g_PanManager.ScrollTo(c.x, c.y, true);
        EXPECT_EQ(g_PanManager.GetScrollX(), c.scrollX) << c.x;
        EXPECT_EQ(g_PanManager.GetScrollY(), c.scrollY) << c.y;
    }
}

TEST_F(PanManagerTest, ProjectionIsShiftedByTheScroll) {
    Camera("Camera01");
    g_PanManager.SetScene(11240, 1600, 600);
    capture.Take();
    const float cot = std::cos(0.5f) / std::sin(0.5f);
    // The offset is (400 - scroll) / 400, where 400 is half the extra width and also half the
    // screen. It runs from 1 at the left end through 0 in the middle to -1 at the right end.
    struct Case {
        float scroll, ox;
    } cases[] = {{0.0f, 1.0f}, {400.0f, 0.0f}, {800.0f, -1.0f}};
    for (const Case &c : cases) {
        g_PanManager.ScrollTo(c.scroll, 0.0f, true);
        const VxMatrix &p = render->GetProjectionTransformationMatrix();
        EXPECT_EQ(p[2][0], c.ox) << c.scroll;
        // Negative zero compares equal to zero, so this asks only that there is no vertical shift;
        // the pan is exactly as high as the screen.
        EXPECT_EQ(p[2][1], -0.0f * 1.0f) << c.scroll;
        EXPECT_EQ(p[0][0], cot);
        EXPECT_EQ(p[1][1], cot * 800.0f / 600.0f);
    }
    // Vertical: a pan 900 high at the top is shifted down by half the extra height.
    g_PanManager.SetScene(11240, 800, 900);
    capture.Take();
    // Half of 900 - 600 is 150, and 2 / 600 with the sign turned gives -0.5. No ScrollTo comes in
    // between, so SetScene has to apply the offset itself.
    EXPECT_FLOAT_EQ(render->GetProjectionTransformationMatrix()[2][1], 150.0f * -0.0033333334f);
}

TEST_F(PanManagerTest, OtherCamerasAreLeftAlone) {
    Camera("Closeup");
    const VxMatrix before = render->GetProjectionTransformationMatrix();
    // This pan would shift Camera01, and the explicit ApplyCameraOffset below repeats the attempt,
    // so only the camera's name keeps the matrix unchanged.
    g_PanManager.SetScene(11240, 1600, 600);
    g_PanManager.ApplyCameraOffset();
    EXPECT_EQ(render->GetProjectionTransformationMatrix()[2][0], before[2][0]);
}

TEST_F(PanManagerTest, ResetForgetsTheScene) {
    Curve("Curve11240", 0.0f, 10.0f);
    g_PanManager.SetScene(11240, 1600, 600);
    g_PanManager.ScrollTo(300.0f, 0.0f, true);
    g_PanManager.SetScriptOffset(true);
    // Scroll, script offset, curve and target all hold something other than their reset values
    // here, so the checks below can tell a real reset from state that was never set.
    g_PanManager.OnCKReset();
    EXPECT_EQ(g_PanManager.GetSceneNumber(), -1);
    EXPECT_EQ(g_PanManager.GetPanWidth(), 800);
    EXPECT_EQ(g_PanManager.GetScrollX(), 0.0f);
    EXPECT_EQ(g_PanManager.GetPanRect()[2], 800.0f);
    EXPECT_FALSE(g_PanManager.IsScriptOffset());
    EXPECT_EQ(g_PanManager.GetCurve(), nullptr);
    EXPECT_EQ(g_PanManager.GetTarget(), nullptr);
}

TEST_F(PanManagerTest, ScenesCurveComesFromTheComposition) {
    const char *text = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Curve Point", "position": [0, 0, 0]},
        {"id": 2, "class": "Curve Point", "position": [0, 0, 20]},
        {"id": 3, "class": "Curve", "name": "Curve11240", "points": [1, 2]}]})";
    std::string error;
    ASSERT_EQ(context.LoadFromText(text, nullptr, 0, &error), CK_OK) << error;
    g_PanManager.SetScene(11240, 800, 1000);
    // The curve runs along z for 20 units, so 5 is a quarter of the way. The pan has 1000 - 600 =
    // 400 to scroll downwards, and a quarter of that is 100.
    const VxVector position(0.0f, 0.0f, 5.0f);
    heroine->SetPosition(&position);
    g_PanManager.FollowTarget(true);
    EXPECT_EQ(g_PanManager.GetScrollY(), 100.0f);
    // A curve naming something else than its points is refused whole.
    const char *bad = R"({"format": "morvane-composition", "version": 1, "objects": [
        {"id": 1, "class": "Group"}, {"id": 2, "class": "Curve", "points": [1]}]})";
    // Object 1 exists but is a Group, so the reference resolves to the wrong class and the load
    // has to fail.
    EXPECT_NE(context.LoadFromText(bad, nullptr, 0, &error), CK_OK);
    // Saved and read back into another engine, the curve keeps its points in order.
    const std::string saved = context.SaveToText(context.GetObjectListByType(CKCID_3DENTITY, true));
    CKContext other;
    ASSERT_EQ(other.LoadFromText(saved, nullptr, 0, &error), CK_OK) << error;
    auto *curve = CKCast<CKCurve>(other.GetObjectByNameAndClass("Curve11240", CKCID_CURVE), CKCID_CURVE);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetControlPointCount(), 2);
    const float ends[] = {0.0f, 20.0f};
    for (int i = 0; i < 2; ++i) {
        VxVector point;
        curve->GetControlPoint(i)->GetPosition(&point);
        EXPECT_EQ(point.z, ends[i]) << i;
        // The link from a point back to its curve is not written in the text above, so loading has
        // to rebuild it along with the list of points.
        EXPECT_EQ(curve->GetControlPoint(i)->GetCurve(), curve) << i;
    }
    EXPECT_NEAR(curve->GetLength(), 20.0f, 1e-3f);
}

} // namespace
} // namespace testing_support
