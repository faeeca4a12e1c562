#pragma once
// Vectors, 4x4 matrices (row vectors: v' = v * M, translation in row 3),
// quaternions and rectangles, in single precision.

class VxMatrix;

class VxVector {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr VxVector() = default;
    constexpr VxVector(float f) : x(f), y(f), z(f) {}
    constexpr VxVector(float ix, float iy, float iz) : x(ix), y(iy), z(iz) {}

    float &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    VxVector operator+(const VxVector &v) const { return {x + v.x, y + v.y, z + v.z}; }
    VxVector operator-(const VxVector &v) const { return {x - v.x, y - v.y, z - v.z}; }
    VxVector operator-() const { return {-x, -y, -z}; }
    VxVector operator*(float s) const { return {x * s, y * s, z * s}; }
    VxVector operator/(float s) const { return {x / s, y / s, z / s}; }
    VxVector &operator+=(const VxVector &v) { return *this = *this + v; }
    VxVector &operator-=(const VxVector &v) { return *this = *this - v; }
    VxVector &operator*=(float s) { return *this = *this * s; }
    bool operator==(const VxVector &v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const VxVector &v) const { return !(*this == v); }

    float SquareMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const;
    // Unit length; a zero vector stays zero.
    VxVector &Normalize();

    static const VxVector &axisX();
    static const VxVector &axisY();
    static const VxVector &axisZ();
};

inline VxVector operator*(float s, const VxVector &v) {
    return v * s;
}
float DotProduct(const VxVector &a, const VxVector &b);
VxVector CrossProduct(const VxVector &a, const VxVector &b);
VxVector Normalize(const VxVector &v);
float Magnitude(const VxVector &v);
float SquareMagnitude(const VxVector &v);

class VxVector4 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    constexpr VxVector4() = default;
    constexpr VxVector4(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}
};

class VxMatrix {
public:
    VxMatrix() { SetIdentity(); }
    float *operator[](int row) { return m[row]; }
    const float *operator[](int row) const { return m[row]; }
    void SetIdentity();
    void Clear();
    static const VxMatrix &Identity();
    bool operator==(const VxMatrix &o) const;
    VxMatrix operator*(const VxMatrix &o) const; // this then o (row vectors)

    float m[4][4];
};

// res = a * b (res may be a or b).
void Vx3DMultiplyMatrix(VxMatrix &res, const VxMatrix &a, const VxMatrix &b);
// res = v * mat (point: with translation).
void Vx3DMultiplyMatrixVector(VxVector *res, const VxMatrix &mat, const VxVector *v);
// res = v * mat without translation (a direction).
void Vx3DRotateVector(VxVector *res, const VxMatrix &mat, const VxVector *v);
// Inverse of an affine matrix; a singular one gives the identity.
void Vx3DInverseMatrix(VxMatrix &res, const VxMatrix &a);
void Vx3DTransposeMatrix(VxMatrix &res, const VxMatrix &a);
// Rotation of angle radians around an axis (normalised here).
void Vx3DMatrixFromRotation(VxMatrix &res, const VxVector &axis, float angle);
// Rotation about X, then Y, then Z (each in radians); exact inverse pair with
// Vx3DMatrixToEulerAngles for |eay| < pi/2, |eax|, |eaz| < pi.
void Vx3DMatrixFromEulerAngles(VxMatrix &res, float eax, float eay, float eaz);
void Vx3DMatrixToEulerAngles(const VxMatrix &mat, float *eax, float *eay, float *eaz);

class VxQuaternion {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr VxQuaternion() = default;
    constexpr VxQuaternion(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}
    VxQuaternion(const VxVector &axis, float angle) { FromRotation(axis, angle); }

    void FromRotation(const VxVector &axis, float angle);
    // From the rotation part of a matrix (scale removed first when asked).
    void FromMatrix(const VxMatrix &mat, bool matIsUnit = true);
    // The rotation matrix; translation zero.
    void ToMatrix(VxMatrix &mat) const;
    void FromEulerAngles(float eax, float eay, float eaz);
    void ToEulerAngles(float *eax, float *eay, float *eaz) const;
    void Normalize();
    VxQuaternion operator*(const VxQuaternion &q) const; // rotation by this, then by q
};

VxQuaternion Slerp(float t, const VxQuaternion &a, const VxQuaternion &b);

class Vx2DVector {
public:
    float x = 0.0f, y = 0.0f;
    constexpr Vx2DVector() = default;
    constexpr Vx2DVector(float ix, float iy) : x(ix), y(iy) {}
};

class VxRect {
public:
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    constexpr VxRect() = default;
    constexpr VxRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    float GetWidth() const { return right - left; }
    float GetHeight() const { return bottom - top; }
    void SetDimension(float x, float y, float w, float h) {
        left = x;
        top = y;
        right = x + w;
        bottom = y + h;
    }
    void Translate(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Left and top edges inside, right and bottom outside.
    bool IsInside(const Vx2DVector &p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Clips this rectangle to r; false (and empty) when they do not overlap.
    bool Clip(const VxRect &r);
    bool operator==(const VxRect &r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
};

// An axis-aligned box; empty (invalid) until a point is merged in.
class VxBbox {
public:
    VxVector Min{1e30f}, Max{-1e30f};

    constexpr VxBbox() = default;
    constexpr VxBbox(const VxVector &min, const VxVector &max) : Min(min), Max(max) {}

    bool IsValid() const { return Min.x <= Max.x && Min.y <= Max.y && Min.z <= Max.z; }
    void Reset() { *this = VxBbox(); }
    void Merge(const VxVector &p);
    void Merge(const VxBbox &b);
    VxVector GetCenter() const { return (Min + Max) * 0.5f; }
    VxVector GetSize() const { return Max - Min; }
    // Faces count as inside.
    bool VectorIn(const VxVector &p) const;
    // The box of this box's eight corners transformed by mat.
    VxBbox Transformed(const VxMatrix &mat) const;
};

// Overlap tests; touching counts, an invalid box meets nothing.
bool VxIntersectBoxBox(const VxBbox &a, const VxBbox &b);
bool VxIntersectBoxSphere(const VxBbox &box, const VxVector &center, float radius);

// The processor's clock in MHz (from the system; a test may set it).
int GetProcessorFrequency();
void SetProcessorFrequency(int mhz); // 0: ask the system again
