/*
 * Checks the engine's maths and entity hierarchy through its public calls alone. The maths tests
 * convert a rotation from one form to another and back, or compare two routes to the same matrix,
 * so an error in either direction shows up as a mismatch. The entity tests build small trees in a
 * CKContext, move or destroy the parent and read world positions from the child. One test also
 * sends a character through SaveToText and LoadFromText into a second context, which proves that
 * links are rebuilt there rather than shared.
 */
#include "engine/CK3dEntity.h"
#include "engine/CKAnimation.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/VxMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Absolute tolerance for values near 1. Checks that chain several float operations pass a wider
// one, such as 1e-4f.
constexpr float kEps = 1e-5f;

void ExpectNear(const VxVector &a, const VxVector &b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The streamed row and column name the failing cell, since one call makes sixteen checks.
void ExpectNear(const VxMatrix &a, const VxMatrix &b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], eps) << r << "," << c;
}

} // namespace

TEST(VxMath, EulerAnglesAreExactInversePairs) {
    const float angles[][3] = {{0.0f, 0.0f, 0.0f},  {0.3f, -0.7f, 2.5f}, {-3.0f, 1.5f, -0.1f},
                               {1.0f, 0.2f, -2.9f}, {0.0f, -1.2f, 0.0f}, {2.0f, 0.0f, 3.1f}};
    // Each middle angle stays inside plus or minus a quarter turn (about 1.5708; the largest here
    // is 1.5). Beyond that range another triple gives the same rotation, and comparing angles one
    // by one would fail.
    for (const auto &a : angles) {
        VxMatrix m;
        Vx3DMatrixFromEulerAngles(m, a[0], a[1], a[2]);
        float x, y, z;
        Vx3DMatrixToEulerAngles(m, &x, &y, &z);
        EXPECT_NEAR(x, a[0], kEps);
        EXPECT_NEAR(y, a[1], kEps);
        EXPECT_NEAR(z, a[2], kEps);
        VxQuaternion q;
        q.FromEulerAngles(a[0], a[1], a[2]);
        q.ToEulerAngles(&x, &y, &z);
        EXPECT_NEAR(x, a[0], 1e-4f);
        EXPECT_NEAR(y, a[1], 1e-4f);
        EXPECT_NEAR(z, a[2], 1e-4f);
    }
    // Looking straight up keeps the matrix, though X and Z share the turn.
    VxMatrix up, back;
    // At a quarter turn in the middle angle, only a combination of the other two is determined.
    // The angles read back may therefore differ from 0.4 and 0, so the test compares rebuilt
    // matrices instead of angles.
    Vx3DMatrixFromEulerAngles(up, 0.4f, 1.5707964f, 0.0f);
    float x, y, z;
    Vx3DMatrixToEulerAngles(up, &x, &y, &z);
    Vx3DMatrixFromEulerAngles(back, x, y, z);
    ExpectNear(up, back);
}

TEST(VxMath, RowVectorsQuaternionsAndInverse) {
    // A quarter turn about Y takes +Z to +X for row vectors (left-handed frame).
    VxMatrix r;
    Vx3DMatrixFromRotation(r, VxVector(0, 1, 0), 1.5707964f);
    VxVector v(0, 0, 1), out;
    Vx3DRotateVector(&out, r, &v);
    ExpectNear(out, VxVector(1, 0, 0));
    VxMatrix e;
    Vx3DMatrixFromEulerAngles(e, 0.0f, 1.5707964f, 0.0f);
    ExpectNear(e, r);

    // Quaternion products compose like the matrices (this, then the other).
    VxQuaternion a(VxVector(1, 2, 3), 0.7f), b(VxVector(-1, 0, 2), -1.1f);
    VxMatrix ma, mb, mab, qab;
    a.ToMatrix(ma);
    b.ToMatrix(mb);
    // With row vectors the left factor applies first, so mab means ma, then mb. Swapping the
    // arguments would give a different rotation.
    Vx3DMultiplyMatrix(mab, ma, mb);
    (a * b).ToMatrix(qab);
    ExpectNear(qab, mab);
    VxQuaternion back;
    // The round trip is judged on matrices because a quaternion and its negation describe the same
    // rotation, so comparing components could fail on a correct result.
    back.FromMatrix(mab);
    VxMatrix mb2;
    back.ToMatrix(mb2);
    ExpectNear(mb2, mab);

    // Inverse of an affine matrix with scale and translation.
    VxMatrix m = mab;
    // Doubling only the first row makes the matrix non-orthogonal, so a plain transpose of the 3x3
    // part would not pass as its inverse.
    for (int c = 0; c < 3; ++c)
        m[0][c] *= 2.0f;
    // Row 3 holds the translation, as row vectors require.
    m[3][0] = 5.0f;
    m[3][1] = -2.0f;
    m[3][2] = 7.0f;
    VxMatrix inv, id;
    Vx3DInverseMatrix(inv, m);
    Vx3DMultiplyMatrix(id, m, inv);
    ExpectNear(id, VxMatrix::Identity());
    VxMatrix zero;
    zero.Clear();
    // A matrix that cannot be inverted yields identity. Since inv still holds the previous result,
    // this also proves that the output is overwritten.
    Vx3DInverseMatrix(inv, zero);
    EXPECT_EQ(inv, VxMatrix::Identity());

    VxRect rect(0, 0, 800, 600);
    EXPECT_TRUE(rect.IsInside(Vx2DVector(0, 0)));
    // The right edge is exclusive: x = 0 is inside, x = 800 is not.
    EXPECT_FALSE(rect.IsInside(Vx2DVector(800, 10)));
    VxRect clip(700, 500, 900, 700);
    // Clip shrinks the rectangle in place: right goes from 900 to 800 and bottom from 700 to 600,
    // while left and top stay.
    EXPECT_TRUE(clip.Clip(rect));
    EXPECT_EQ(clip, VxRect(700, 500, 800, 600));
    VxRect apart(900, 0, 950, 10);
    // The rectangle starts at x = 900, past the other's right edge at 800, so nothing is left and
    // Clip reports false.
    EXPECT_FALSE(apart.Clip(rect));
}

TEST(Entities, ParentChainsAndKeepChildren) {
    CKContext ctx;
    auto *parent = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DENTITY, "Parent"));
    auto *child = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_3DOBJECT, "Child"));
    VxVector p(10, 0, 0);
    parent->SetPosition(&p);
    VxVector c(1, 2, 3);
    child->SetPosition(&c);
    ASSERT_TRUE(child->SetParent(parent)); // keeps its world position
    VxVector got;
    child->GetPosition(&got);
    ExpectNear(got, c);
    // With a reference entity the position is given in its frame: (1, 2, 3) minus (10, 0, 0) is
    // (-9, 2, 3).
    child->GetPosition(&got, parent);
    ExpectNear(got, VxVector(-9, 2, 3));
    EXPECT_FALSE(parent->SetParent(child)); // no cycles

    // Turning the parent carries the child; keepChildren leaves it in place.
    VxVector yAxis(0, 1, 0);
    // Half a turn about Y takes the child's offset (-9, 2, 3) to (9, 2, -3). Adding the parent's
    // position (10, 0, 0) gives (19, 2, -3).
    parent->Rotate(&yAxis, 3.14159265f);
    child->GetPosition(&got);
    ExpectNear(got, VxVector(19, 2, -3), 1e-4f);
    VxVector home(0, 0, 0);
    parent->SetPosition(&home, nullptr, true);
    child->GetPosition(&got);
    ExpectNear(got, VxVector(19, 2, -3), 1e-4f);

    // Orientation and scale: axes stay unit, scale survives a new orientation.
    VxVector s(2, 2, 2);
    child->SetScale(&s);
    VxVector dir(1, 0, 0), up(0, 1, 0), right;
    child->SetOrientation(&dir, &up);
    VxVector d2, u2;
    child->GetOrientation(&d2, &u2, &right);
    ExpectNear(d2, VxVector(1, 0, 0), 1e-4f);
    // Right is up cross dir in this left-handed frame: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ExpectNear(right, VxVector(0, 0, -1), 1e-4f);
    VxVector scale;
    child->GetScale(&scale, false);
    ExpectNear(scale, VxVector(2, 2, 2), 1e-4f);
    VxQuaternion q;
    child->GetQuaternion(&q);
    // Writing back the quaternion just read must leave the direction unchanged, even though the
    // child carries a scale of 2.
    child->SetQuaternion(&q, nullptr, false, true);
    child->GetOrientation(&d2, nullptr);
    ExpectNear(d2, VxVector(1, 0, 0), 1e-4f);

    // Hierarchical hide hides the children; destroying the parent frees them.
    parent->Show(CKHIERARCHICALHIDE);
    // The child itself was never told to hide; its answer depends on the parent's state, and
    // showing the parent brings it back.
    EXPECT_FALSE(child->IsVisible());
    parent->Show(CKSHOW);
    EXPECT_TRUE(child->IsVisible());
    ctx.DestroyObject(parent);
    EXPECT_EQ(child->GetParent(), nullptr);
    // Losing the parent must not move the child: its world position survives the detachment.
    child->GetPosition(&got);
    ExpectNear(got, VxVector(19, 2, -3), 1e-4f);
}

TEST(Entities, CompositionKeepsHierarchyAndRefusesLoops) {
    CKContext ctx;
    auto *a = static_cast<CK3dEntity *>(ctx.CreateObject(CKCID_CHARACTER, "Nirel"));
    auto *b = static_cast<CKBodyPart *>(ctx.CreateObject(CKCID_BODYPART, "Head"));
    auto *anim = static_cast<CKKeyedAnimation *>(ctx.CreateObject(CKCID_KEYEDANIMATION, "Marche"));
    anim->SetLength(24.0f);
    static_cast<CKCharacter *>(a)->AddBodyPart(b);
    static_cast<CKCharacter *>(a)->AddAnimation(anim);
    VxVector p(1, 2, 3);
    // The parent moves after the part is attached and without keepChildren, so the head is carried
    // along to (1, 2, 3). That is the position expected after loading.
    a->SetPosition(&p);
    a->SetFlags(CK_3DENTITY_FRAME);
    std::string error;
    CKContext other;
    ASSERT_EQ(other.LoadFromText(ctx.SaveToText({a, b, anim}), nullptr, 0, &error), CK_OK) << error;
    auto *a2 = static_cast<CKCharacter *>(other.GetObjectByNameAndClass("Nirel", CKCID_CHARACTER));
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->GetFlags(), CK_3DENTITY_FRAME);
    ASSERT_EQ(a2->GetBodyPartCount(), 1);
    EXPECT_EQ(a2->GetBodyPart(0)->GetParent(), a2);
    EXPECT_EQ(a2->GetAnimation(0)->GetLength(), 24.0f);
    VxVector got;
    a2->GetBodyPart(0)->GetPosition(&got);
    ExpectNear(got, p);

    // Each object names the other as its parent. The load must fail as a whole and leave no object
    // behind, not keep the first one.
    const char *loop = R"({"format":"morvane-composition","version":1,"objects":[
        {"id":1,"class":"3D Entity","parent":2},{"id":2,"class":"3D Entity","parent":1}]})";
    CKContext bad;
    EXPECT_EQ(bad.LoadFromText(loop, nullptr, 0, &error), CKERR_INVALIDFILE);
    EXPECT_EQ(bad.GetObjectCount(), 0);
}

TEST(VxMath, ProcessorFrequency) {
    EXPECT_GT(GetProcessorFrequency(), 0);
    SetProcessorFrequency(733);
    EXPECT_EQ(GetProcessorFrequency(), 733);
    // Zero is not stored as a frequency: it drops the forced 733, and a positive value is reported
    // again. Ending this way also keeps the forced value from reaching later tests.
    SetProcessorFrequency(0);
    EXPECT_GT(GetProcessorFrequency(), 0);
}
