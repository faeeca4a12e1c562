/*
 * Does the engine's vector, matrix, quaternion, rectangle and box arithmetic, and reports the
 * processor's speed. Points are row vectors: they stand to the left of a matrix, translation sits
 * in row 3, and in a product the left operand acts first, for quaternions as well as matrices.
 * Axis rotations reach matrix form through a quaternion, while Euler angles reach quaternion form
 * through a matrix, so each conversion has one set of formulas. Angles are in radians. The cached
 * processor speed is the only state that changes between calls.
 */
#include "engine/VxMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

float VxVector::Magnitude() const {
    return std::sqrt(SquareMagnitude());
}

// Scales to length 1 in place: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero vector
// stays as it is, which avoids a division by zero, so callers cannot count on a unit result.
VxVector &VxVector::Normalize() {
    const float m = Magnitude();
    if (m > 0.0f) {
        x /= m;
        y /= m;
        z /= m;
    }
    return *this;
}

// The axis is built at the first call, so it can be used even while other static objects are being
// initialised.
const VxVector &VxVector::axisX() {
    static const VxVector v(1.0f, 0.0f, 0.0f);
    return v;
}
const VxVector &VxVector::axisY() {
    static const VxVector v(0.0f, 1.0f, 0.0f);
    return v;
}
const VxVector &VxVector::axisZ() {
    static const VxVector v(0.0f, 0.0f, 1.0f);
    return v;
}

float DotProduct(const VxVector &a, const VxVector &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VxVector CrossProduct(const VxVector &a, const VxVector &b) {
    // The order of the operands sets the sign: X cross Y gives Z, and Y cross X gives -Z.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VxVector Normalize(const VxVector &v) {
    VxVector r = v;
    return r.Normalize();
}

float Magnitude(const VxVector &v) {
    return v.Magnitude();
}
float SquareMagnitude(const VxVector &v) {
    return v.SquareMagnitude();
}

// ---- Matrices -------------------------------------------------------------------

void VxMatrix::SetIdentity() {
    Clear();
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void VxMatrix::Clear() {
    std::memset(m, 0, sizeof m);
}

const VxMatrix &VxMatrix::Identity() {
    static const VxMatrix id;
    return id;
}

// An exact comparison without tolerance: matrices that differ by a rounding error are unequal, and
// one holding a NaN is unequal even to itself.
bool VxMatrix::operator==(const VxMatrix &o) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

VxMatrix VxMatrix::operator*(const VxMatrix &o) const {
    VxMatrix r;
    Vx3DMultiplyMatrix(r, *this, o);
    return r;
}

// For row vectors the product applies a first and then b. It is built in a temporary so that res
// may be the same object as a or b.
void Vx3DMultiplyMatrix(VxMatrix &res, const VxMatrix &a, const VxMatrix &b) {
    VxMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] =
                a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    res = t;
}

void Vx3DMultiplyMatrixVector(VxVector *res, const VxMatrix &m, const VxVector *v) {
    // The copy lets res and v be the same vector; otherwise y and z would be computed from an
    // already changed x.
    const VxVector p = *v;
    // Row 3 adds the translation: with no rotation and a row 3 of (10, 0, 0), the point (1, 2, 3)
    // goes to (11, 2, 3).
    res->x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    res->y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    res->z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
}

// Leaves out row 3, so directions are turned and scaled but not moved.
void Vx3DRotateVector(VxVector *res, const VxMatrix &m, const VxVector *v) {
    const VxVector p = *v;
    res->x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0];
    res->y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1];
    res->z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2];
}

void Vx3DTransposeMatrix(VxMatrix &res, const VxMatrix &a) {
    VxMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = a.m[c][r];
    res = t;
}

// Column 3 of the input is never read; it is taken to be 0, 0, 0, 1, so a projection matrix cannot
// be inverted here.
void Vx3DInverseMatrix(VxMatrix &res, const VxMatrix &a) {
    // Affine: invert the 3x3 part by cofactors, then the translation.
    const float(*m)[4] = a.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A matrix that cannot be inverted yields the identity, and the caller gets no other sign of
    // it.
    if (det == 0.0f || !std::isfinite(det)) {
        res.SetIdentity();
        return;
    }
    const float inv = 1.0f / det;
    VxMatrix t;
    t.m[0][0] = c00 * inv;
    t.m[1][0] = c01 * inv;
    t.m[2][0] = c02 * inv;
    t.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    t.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    t.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    t.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    t.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    t.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    t.m[0][3] = t.m[1][3] = t.m[2][3] = 0.0f;
    // From q = p * R + T follows p = q * R' - T * R', with R' the inverse 3x3 part, so that part
    // must be finished first. A scale of 2 with translation (10, 0, 0) inverts to a scale of 0.5
    // with translation (-5, 0, 0).
    for (int c = 0; c < 3; ++c)
        t.m[3][c] = -(m[3][0] * t.m[0][c] + m[3][1] * t.m[1][c] + m[3][2] * t.m[2][c]);
    t.m[3][3] = 1.0f;
    res = t;
}

// The axis need not have unit length, since FromRotation normalises it. A zero axis gives the
// identity.
void Vx3DMatrixFromRotation(VxMatrix &res, const VxVector &axis, float angle) {
    VxQuaternion q;
    q.FromRotation(axis, angle);
    q.ToMatrix(res);
}

// The product of a turn about X, then Y, then Z, in that order. With only eaz at a quarter turn,
// row 0 becomes (0, 1, 0), so X is carried to Y.
void Vx3DMatrixFromEulerAngles(VxMatrix &res, float eax, float eay, float eaz) {
    const float cx = std::cos(eax), sx = std::sin(eax);
    const float cy = std::cos(eay), sy = std::sin(eay);
    const float cz = std::cos(eaz), sz = std::sin(eaz);
    res.SetIdentity();
    res.m[0][0] = cy * cz;
    res.m[0][1] = cy * sz;
    res.m[0][2] = -sy;
    res.m[1][0] = sx * sy * cz - cx * sz;
    res.m[1][1] = sx * sy * sz + cx * cz;
    res.m[1][2] = sx * cy;
    res.m[2][0] = cx * sy * cz + sx * sz;
    res.m[2][1] = cx * sy * sz - sx * cz;
    res.m[2][2] = cx * cy;
}

void Vx3DMatrixToEulerAngles(const VxMatrix &m, float *eax, float *eay, float *eaz) {
    // Element [0][2] holds -sin(Y). Rounding can push it slightly past 1, where asin would return
    // NaN, hence the clamp.
    const float sy = std::clamp(-m.m[0][2], -1.0f, 1.0f);
    const float y = std::asin(sy);
    float x, z;
    // The limit lies about a quarter of a degree from straight up or down. Beyond it cos(Y) is
    // nearly 0, and so are the arguments of both atan2 calls, which would make the angles mostly
    // noise.
    if (std::fabs(sy) < 0.99999f) {
        x = std::atan2(m.m[1][2], m.m[2][2]);
        z = std::atan2(m.m[0][1], m.m[0][0]);
    } else { // pointing straight up or down: X and Z turn about the same axis
        // Only the difference of X and Z (looking down, their sum) can be recovered here. Z is set
        // to 0 and X carries the whole turn, so the angles may differ from those that built the
        // matrix while the rotation is the same.
        x = std::atan2(-m.m[2][1], m.m[1][1]);
        z = 0.0f;
    }
    if (eax)
        *eax = x;
    if (eay)
        *eay = y;
    if (eaz)
        *eaz = z;
}

// ---- Quaternions ----------------------------------------------------------------

void VxQuaternion::FromRotation(const VxVector &axis, float angle) {
    // The :: is needed because the member Normalize, which takes no arguments, hides the free
    // function.
    VxVector a = ::Normalize(axis);
    // A quaternion holds half the angle: a quarter turn about Z gives roughly (0, 0, 0.707,
    // 0.707).
    const float s = std::sin(angle * 0.5f);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
    w = std::cos(angle * 0.5f);
}

void VxQuaternion::ToMatrix(VxMatrix &m) const {
    // The transpose of the usual column-vector matrix, for row vectors.
    const float xx = x * x, yy = y * y, zz = z * z;
    // The formulas hold for a unit quaternion only. For a quarter turn about Z, zz and wz are both
    // 0.5, so [0][0] is 0 and [0][1] is 1, which carries X to Y.
    const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    m.SetIdentity();
    m.m[0][0] = 1.0f - 2.0f * (yy + zz);
    m.m[0][1] = 2.0f * (xy + wz);
    m.m[0][2] = 2.0f * (xz - wy);
    m.m[1][0] = 2.0f * (xy - wz);
    m.m[1][1] = 1.0f - 2.0f * (xx + zz);
    m.m[1][2] = 2.0f * (yz + wx);
    m.m[2][0] = 2.0f * (xz + wy);
    m.m[2][1] = 2.0f * (yz - wx);
    m.m[2][2] = 1.0f - 2.0f * (xx + yy);
}

void VxQuaternion::FromMatrix(const VxMatrix &in, bool matIsUnit) {
    VxMatrix m = in;
    // Scale in the rows would distort the trace and the differences below, so it is divided out of
    // the working copy first.
    if (!matIsUnit)
        for (int r = 0; r < 3; ++r) {
            VxVector row(m.m[r][0], m.m[r][1], m.m[r][2]);
            row.Normalize();
            m.m[r][0] = row.x;
            m.m[r][1] = row.y;
            m.m[r][2] = row.z;
        }
    // R (column-vector form) is the transpose: R[i][j] = m[j][i].
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    // For a rotation the trace is 4w² - 1, so here w is large enough to divide by, and s equals
    // 4w. The identity has trace 3, giving s = 4, w = 1 and x = y = z = 0.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        w = 0.25f * s;
        x = (m.m[1][2] - m.m[2][1]) / s;
        y = (m.m[2][0] - m.m[0][2]) / s;
        z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        // With w small, the largest diagonal element shows which of x, y and z is largest, and s
        // is four times that one, which keeps the divisor away from 0. A half turn about X has the
        // diagonal 1, -1, -1, so s = 4, x = 1 and w = 0.
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        w = (m.m[1][2] - m.m[2][1]) / s;
        x = 0.25f * s;
        y = (m.m[1][0] + m.m[0][1]) / s;
        z = (m.m[2][0] + m.m[0][2]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        w = (m.m[2][0] - m.m[0][2]) / s;
        x = (m.m[1][0] + m.m[0][1]) / s;
        y = 0.25f * s;
        z = (m.m[2][1] + m.m[1][2]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        w = (m.m[0][1] - m.m[1][0]) / s;
        x = (m.m[2][0] + m.m[0][2]) / s;
        y = (m.m[2][1] + m.m[1][2]) / s;
        z = 0.25f * s;
    }
}

void VxQuaternion::FromEulerAngles(float eax, float eay, float eaz) {
    // Going through the matrix keeps the X, Y, Z order the same as in Vx3DMatrixFromEulerAngles.
    VxMatrix m;
    Vx3DMatrixFromEulerAngles(m, eax, eay, eaz);
    FromMatrix(m);
}

void VxQuaternion::ToEulerAngles(float *eax, float *eay, float *eaz) const {
    VxMatrix m;
    ToMatrix(m);
    Vx3DMatrixToEulerAngles(m, eax, eay, eaz);
}

// Unlike a vector, a quaternion of length 0 is replaced, by the default one, because it describes
// no rotation.
void VxQuaternion::Normalize() {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n > 0.0f) {
        x /= n;
        y /= n;
        z /= n;
        w /= n;
    } else {
        *this = VxQuaternion();
    }
}

VxQuaternion VxQuaternion::operator*(const VxQuaternion &q) const {
    // Row vectors: applying this then q is the Hamilton product q * this.
    const VxQuaternion &a = q;
    // The names are swapped so that the usual product formula below, written for a * b, yields q *
    // this.
    const VxQuaternion &b = *this;
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

VxQuaternion Slerp(float t, const VxQuaternion &a, const VxQuaternion &b0) {
    VxQuaternion b = b0;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. Flipping b when the dot product is
    // negative takes the shorter way round and keeps omega within a quarter circle.
    if (cosom < 0.0f) {
        cosom = -cosom;
        b = VxQuaternion(-b.x, -b.y, -b.z, -b.w);
    }
    float k0, k1;
    // For nearly equal rotations sinom approaches 0 and the division would fail, so plain linear
    // weights are used. That branch also catches a cosom rounded above 1, for which acos would
    // give NaN.
    if (1.0f - cosom > 1e-6f) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        // The weights run from (1, 0) at t = 0 to (0, 1) at t = 1. Both inputs should have unit
        // length; the result is not normalised afterwards.
        k0 = std::sin((1.0f - t) * omega) / sinom;
        k1 = std::sin(t * omega) / sinom;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    return {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}

// Shrinks this rectangle to the part shared with r: edges 0, 0, 10, 10 against 5, 5, 20, 20 leave
// 5, 5, 10, 10. With nothing shared it is reset, so crossed edges are not left behind.
bool VxRect::Clip(const VxRect &r) {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    if (IsEmpty()) {
        *this = VxRect();
        return false;
    }
    return true;
}

// ---- Boxes ------------------------------------------------------------------------

void VxBbox::Merge(const VxVector &p) {
    Min = VxVector(std::min(Min.x, p.x), std::min(Min.y, p.y), std::min(Min.z, p.z));
    Max = VxVector(std::max(Max.x, p.x), std::max(Max.y, p.y), std::max(Max.z, p.z));
}

void VxBbox::Merge(const VxBbox &b) {
    // An invalid box holds no points, and merging its corners would stretch this one wrongly.
    if (b.IsValid()) {
        Merge(b.Min);
        Merge(b.Max);
    }
}

bool VxBbox::VectorIn(const VxVector &p) const {
    // Points on the faces count as inside; a NaN coordinate fails the test.
    return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y && p.z >= Min.z && p.z <= Max.z;
}

VxBbox VxBbox::Transformed(const VxMatrix &mat) const {
    VxBbox out;
    if (!IsValid())
        return out;
    // Bits 0, 1 and 2 of i choose Min or Max for x, y and z: i = 5 takes Max.x, Min.y, Max.z. All
    // eight corners are needed, since after a rotation any of them may be the outermost. The new
    // box is again aligned to the axes, so it can be larger than the turned one.
    for (int i = 0; i < 8; ++i) {
        const VxVector corner((i & 1) ? Max.x : Min.x, (i & 2) ? Max.y : Min.y, (i & 4) ? Max.z : Min.z);
        VxVector p;
        Vx3DMultiplyMatrixVector(&p, mat, &corner);
        out.Merge(p);
    }
    return out;
}

bool VxIntersectBoxBox(const VxBbox &a, const VxBbox &b) {
    // Boxes overlap when their ranges meet on all three axes; merely touching counts.
    return a.IsValid() && b.IsValid() && a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y &&
           b.Min.y <= a.Max.y && a.Min.z <= b.Max.z && b.Min.z <= a.Max.z;
}

bool VxIntersectBoxSphere(const VxBbox &box, const VxVector &center, float radius) {
    // Written as a negation so that a NaN radius is refused along with negative ones.
    if (!box.IsValid() || !(radius >= 0.0f))
        return false;
    // The box's point nearest the centre.
    const VxVector nearest(std::clamp(center.x, box.Min.x, box.Max.x),
                           std::clamp(center.y, box.Min.y, box.Max.y),
                           std::clamp(center.z, box.Min.z, box.Max.z));
    // Comparing squares saves the root. For a box from 0 to 1 and the centre (3, 0.5, 0.5), the
    // nearest point is (1, 0.5, 0.5) and the squared distance 4, so a radius of 2 just touches. A
    // centre inside is its own nearest point and always hits.
    return (nearest - center).SquareMagnitude() <= radius * radius;
}

// ---- Processor ------------------------------------------------------------------

namespace {
// 0 means not known yet, which makes the next query read the processor list.
int g_ProcessorMHz = 0;
}

int GetProcessorFrequency() {
    if (g_ProcessorMHz > 0)
        return g_ProcessorMHz;
    // The first "cpu MHz" line of the kernel's processor list; a machine that
    // does not tell gets a plausible value rather than zero.
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    int mhz = 0;
    // The loop ends at the first value that is not 0. The fraction is dropped, so 2893.2 becomes
    // 2893.
    while (mhz == 0 && std::getline(info, line))
        if (line.rfind("cpu MHz", 0) == 0)
            if (auto colon = line.find(':'); colon != std::string::npos)
                mhz = int(std::strtod(line.c_str() + colon + 1, nullptr));
    // The fallback of 1000 is stored as well, so a machine without the line is not searched again
    // at each call.
    g_ProcessorMHz = mhz > 0 ? mhz : 1000;
    return g_ProcessorMHz;
}

// A positive value replaces the measured one for later queries; 0 or less forgets it, and the next
// query measures again.
void SetProcessorFrequency(int mhz) {
    g_ProcessorMHz = mhz > 0 ? mhz : 0;
}
