// 3D curves by arc length, and the 2D curve value of parameters.

#include "engine/CKContext.h"
#include "engine/CKCurve.h"
#include "engine/CKParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Compares each component separately with an absolute tolerance, and reports a mismatch without
// ending the test.
void ExpectNear(const VxVector &a, const VxVector &b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Adds points in list order, each as an object of its own created in ctx. The context owns the
// curve and the points, so the returned pointer is good only while ctx lives.
CKCurve *MakeCurve(CKContext &ctx, std::initializer_list<VxVector> points) {
    auto *curve = static_cast<CKCurve *>(ctx.CreateObject(CKCID_CURVE, "Curve"));
    for (const VxVector &p : points) {
        auto *point = static_cast<CKCurvePoint *>(ctx.CreateObject(CKCID_CURVEPOINT));
        point->SetPosition(&p);
        curve->AddControlPoint(point);
    }
    return curve;
}

// Drops the error code of GetPos; tests that care about failure call GetPos directly.
VxVector PosAt(const CKCurve *curve, float t) {
    VxVector p;
    curve->GetPos(t, &p);
    return p;
}

} // namespace

TEST(Curve, EqualStepsOfTheParameterAreEqualDistancesAlongIt) {
    CKContext ctx;
    // Uneven spacing: the spline's own parameter runs at very different
    // speeds along it.
    CKCurve *curve = MakeCurve(ctx, {{0, 0, 0}, {1, 0, 0}, {3, 0, 2}, {8, 0, 3}, {8.5f, 0, 3}});
    const float length = curve->GetLength();
    // The straight lines between the points add up to about 1 + 2.83 + 5.10 + 0.5 = 9.43. A curve
    // through them cannot be shorter, so 8 is a loose lower bound.
    ASSERT_GT(length, 8.0f);
    // Each twentieth of the parameter, walked in fine steps, covers a
    // twentieth of the length.
    constexpr int kSteps = 20, kFine = 50;
    float total = 0.0f;
    for (int i = 0; i < kSteps; ++i) {
        float arc = 0.0f;
        for (int k = 0; k < kFine; ++k) {
            // Each fine step is 1/1000 of the parameter: i = 3 and k = 10 give t0 = 3.2 / 20 =
            // 0.16 and t1 = 3.22 / 20 = 0.161.
            const float t0 = (float(i) + float(k) / kFine) / kSteps,
                        t1 = (float(i) + float(k + 1) / kFine) / kSteps;
            arc += (PosAt(curve, t1) - PosAt(curve, t0)).Magnitude();
        }
        // Chords run slightly shorter than the arc they span, so the match is within 1% of a
        // twentieth, not exact.
        EXPECT_NEAR(arc, length / kSteps, length / kSteps * 0.01f) << i;
        total += arc;
    }
    EXPECT_NEAR(total, length, length * 0.005f);
    ExpectNear(PosAt(curve, 0.0f), {0, 0, 0});
    ExpectNear(PosAt(curve, 1.0f), {8.5f, 0, 3});
}

TEST(Curve, CollinearEvenPointsGiveAStraightUniformLine) {
    CKContext ctx;
    CKCurve *curve = MakeCurve(ctx, {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
    EXPECT_NEAR(curve->GetLength(), 10.0f, 1e-3f);
    VxVector p, dir;
    ASSERT_EQ(curve->GetPos(0.25f, &p, &dir), CK_OK);
    ExpectNear(p, {0, 0, 2.5f});
    // The direction comes back with unit length, whatever the 5-unit spacing of the points.
    ExpectNear(dir, {0, 0, 1});
}

TEST(Curve, HandlesShapeTheSegmentWhenTcbIsOff) {
    CKContext ctx;
    CKCurve *curve = MakeCurve(ctx, {{0, 0, 0}, {4, 0, 0}});
    CKCurvePoint *a = curve->GetControlPoint(0);
    CKCurvePoint *b = curve->GetControlPoint(1);
    a->UseTCB(false);
    b->UseTCB(false);
    // Out along the curve, in pointing back: a straight line at constant speed.
    const VxVector out(4, 0, 0), in(-4, 0, 0);
    a->SetTangents(&in, &out);
    b->SetTangents(&in, &out);
    ExpectNear(PosAt(curve, 0.25f), {1, 0, 0});
    // A sideways handle bends it.
    const VxVector side(0, 0, 8);
    // Only the outgoing handle is passed; null stands in for the incoming one.
    a->SetTangents(nullptr, &side);
    EXPECT_GT(PosAt(curve, 0.25f).z, 0.5f);
    // A straight segment would measure exactly 4, so anything above 4.1 shows that the handle
    // lengthened the path.
    EXPECT_GT(curve->GetLength(), 4.1f);
}

TEST(Curve, DegenerateCurvesAndParameters) {
    CKContext ctx;
    CKCurve *empty = MakeCurve(ctx, {});
    // Starts at 9 so that the zero vector checked below must have been written by the failing
    // call.
    VxVector p(9.0f);
    EXPECT_EQ(empty->GetPos(0.5f, &p), CKERR_INVALIDOPERATION);
    ExpectNear(p, {0, 0, 0});
    EXPECT_EQ(empty->GetLength(), 0.0f);

    // Two points in one place give a length of zero. Position lookup must still succeed, without
    // dividing by that length.
    CKCurve *point = MakeCurve(ctx, {{1, 2, 3}, {1, 2, 3}});
    EXPECT_EQ(point->GetLength(), 0.0f);
    EXPECT_EQ(point->GetPos(0.7f, &p), CK_OK);
    ExpectNear(p, {1, 2, 3});

    CKCurve *line = MakeCurve(ctx, {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
    // Parameters outside 0 to 1 are held to the nearer end, and NaN, which compares false with
    // everything, gives the start.
    const struct {
        float t;
        VxVector expected;
    } cases[] = {
        {-1.0f, {0, 0, 0}}, {2.0f, {0, 0, 10}}, {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}}};
    for (const auto &c : cases)
        ExpectNear(PosAt(line, c.t), c.expected);
    // A destroyed point drops out of the curve.
    ctx.DestroyObject(line->GetControlPoint(2));
    EXPECT_NEAR(line->GetLength(), 5.0f, 1e-3f);
}

TEST(Curve, ClosedCurvesComeBackToTheirStart) {
    CKContext ctx;
    CKCurve *curve = MakeCurve(ctx, {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}});
    const float open = curve->GetLength();
    curve->Close();
    // Closing adds a segment from (0, 0, 2) back to the origin, 2 units in a straight line; 1.5
    // leaves some slack.
    EXPECT_GT(curve->GetLength(), open + 1.5f);
    ExpectNear(PosAt(curve, 1.0f), {0, 0, 0});
}

TEST(Curve, CompositionKeepsPointsAndHandles) {
    CKContext ctx;
    CKCurve *curve = MakeCurve(ctx, {{0, 0, 0}, {4, 0, 0}});
    CKCurvePoint *a = curve->GetControlPoint(0);
    a->UseTCB(false);
    const VxVector in(-1, 0, 0), out(0, 0, 8);
    a->SetTangents(&in, &out);
    // The two points carry different settings, handles on the first and tension on the second, so
    // mixing them up in the saved text would show.
    curve->GetControlPoint(1)->SetTension(0.5f);
    curve->Close();
    CKContext other;
    std::string error;
    ASSERT_EQ(other.LoadFromText(ctx.SaveToText({curve, a, curve->GetControlPoint(1)}), nullptr, 0, &error),
              CK_OK)
        << error;
    auto *copy = static_cast<CKCurve *>(other.GetObjectByNameAndClass("Curve", CKCID_CURVE));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetControlPointCount(), 2);
    EXPECT_FALSE(copy->IsOpen());
    EXPECT_FALSE(copy->GetControlPoint(0)->IsTCB());
    EXPECT_EQ(copy->GetControlPoint(1)->GetTension(), 0.5f);
    EXPECT_NEAR(copy->GetLength(), curve->GetLength(), 1e-4f);
    ExpectNear(PosAt(copy, 0.3f), PosAt(curve, 0.3f), 1e-4f);
}

TEST(TwoDCurve, EvaluatesBetweenItsPointsOnZeroToOne) {
    CK2dCurve curve;
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    // The points are given out of order and with stray spaces; they are sorted by x, as ToText
    // shows further down.
    ASSERT_TRUE(curve.FromText("0.5,1; 0,0 ;1,0.5"));
    // Values between points are linear: 0.25 lies halfway from 0 to 1 and gives 0.5, and 0.75 lies
    // halfway from 1 to 0.5 and gives 0.75. Outside the range the end value holds.
    const struct {
        float x, y;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.75f, 0.75f}, {-3.0f, 0.0f}, {7.0f, 0.5f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(curve.Evaluate(c.x), c.y) << c.x;
    EXPECT_EQ(curve.ToText(), "0,0;0.5,1;1,0.5");
    EXPECT_FALSE(curve.AddControlPoint(std::numeric_limits<float>::infinity(), 0.0f));
    for (const char *bad : {"0,", "x,1", "0,1;;", "1;2", "nan,1"}) {
        // A failed parse leaves the curve empty and does not keep the old points; the first bad
        // text meets a curve that still has three.
        EXPECT_FALSE(curve.FromText(bad)) << bad;
        EXPECT_EQ(curve.GetControlPointCount(), 0);
    }
}

TEST(TwoDCurve, ParametersHoldItByValue) {
    CKContext ctx;
    auto *param = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETER));
    param->SetGUID(CKPGUID_2DCURVE);
    ASSERT_TRUE(param->SetStringValue("0,1;1,3"));
    CK2dCurve copy;
    ASSERT_TRUE(copy.ReadFrom(param));
    ASSERT_TRUE(param->SetStringValue("0,0"));
    // Halfway between 1 and 3 is 2, the value from the text read before the parameter changed.
    EXPECT_FLOAT_EQ(copy.Evaluate(0.5f), 2.0f); // the copy does not follow the parameter
    ctx.DestroyObject(param);
    EXPECT_FLOAT_EQ(copy.Evaluate(1.0f), 3.0f);
    auto *other = static_cast<CKParameter *>(ctx.CreateObject(CKCID_PARAMETER));
    other->SetGUID(CKPGUID_2DCURVE);
    ASSERT_TRUE(copy.WriteTo(other));
    EXPECT_EQ(other->GetStringValue(), "0,1;1,3");
    // Unlike FromText on a curve, a refused text leaves the parameter's former value in place.
    EXPECT_FALSE(other->SetStringValue("garbage"));
    EXPECT_EQ(other->GetStringValue(), "0,1;1,3");
}
