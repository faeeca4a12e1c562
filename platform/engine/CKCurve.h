#pragma once
// 3D curves (class 43) through control points (class 36), and the 2D curve
// value of parameters.
//
// A curve runs through its points in order (closed: back to the first).
// Each segment is a cubic Hermite arc between two points; a point leaving
// towards the next uses its out tangent, and a point reached uses minus its
// in tangent (tangents are handles: out points along the curve, in points
// back). A point that uses TCB (the default) computes both from its
// neighbours with its tension, continuity and bias instead. Curve
// parameters are arc lengths: GetPos(t) is the point at distance
// t × GetLength() along the curve, with t clamped to 0..1.

#include "engine/CK3dEntity.h"

#include <string>
#include <string_view>
#include <vector>

class CKCurve;
class CKParameter;

class CKCurvePoint : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;

    // The curve the point belongs to; null when none.
    CKCurve *GetCurve() const;

    bool IsTCB() const { return m_UseTCB; }
    void UseTCB(bool use) { m_UseTCB = use; }
    float GetTension() const { return m_Tension; }
    void SetTension(float tension) { m_Tension = tension; }
    float GetContinuity() const { return m_Continuity; }
    void SetContinuity(float continuity) { m_Continuity = continuity; }
    float GetBias() const { return m_Bias; }
    void SetBias(float bias) { m_Bias = bias; }
    // World-space handles; used when the point does not use TCB.
    void SetTangents(const VxVector *in, const VxVector *out);
    void GetTangents(VxVector *in, VxVector *out) const;

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    friend class CKCurve;
    CK_ID m_Curve = 0;
    bool m_UseTCB = true;
    float m_Tension = 0.0f, m_Continuity = 0.0f, m_Bias = 0.0f;
    VxVector m_In, m_Out;
};

class CKCurve : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;

    int GetControlPointCount() const;
    // Null for an index outside the list or a point destroyed since.
    CKCurvePoint *GetControlPoint(int index) const;
    CKERROR AddControlPoint(CKCurvePoint *point);
    CKERROR RemoveControlPoint(CKCurvePoint *point);

    bool IsOpen() const { return m_Open; }
    void Open() { m_Open = true; }
    void Close() { m_Open = false; }

    // Length along the curve (world units); 0 with fewer than two points.
    float GetLength() const;
    // The world point at arc-length fraction t (clamped to 0..1), and the unit
    // direction of travel there when asked. A curve of no length gives its
    // first point (the origin without points) and CKERR_INVALIDOPERATION
    // without points.
    CKERROR GetPos(float t, VxVector *position, VxVector *direction = nullptr) const;

    void PreDelete() override;
    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    struct Segment {
        VxVector p0, d0, p1, d1;
    };
    std::vector<Segment> Segments() const;
    // Cumulative arc lengths of the sampled segments.
    struct Table {
        std::vector<Segment> segments;
        std::vector<float> lengths; // kSamples per segment, cumulative
    };
    Table Measure() const;

    std::vector<CK_ID> m_Points;
    bool m_Open = true;
};

// A 2D curve of a parameter: points (x, y) sorted by x, evaluated by straight
// lines between them on x in 0..1. Kept by value: copying the curve out of a
// parameter leaves no reference to it.
class CK2dCurve {
public:
    struct Point {
        float x = 0.0f, y = 0.0f;
    };

    int GetControlPointCount() const { return int(m_Points.size()); }
    const Point *GetControlPoint(int index) const;
    // Keeps the points sorted by x; a point at an x already used replaces it.
    // False for a coordinate that is not finite.
    bool AddControlPoint(float x, float y);
    void DeleteControlPoints() { m_Points.clear(); }
    // y at x (clamped to 0..1): the first point's y before it, the last one's
    // after it; 0 without points.
    float Evaluate(float x) const;

    // The value of a parameter of type CKPGUID_2DCURVE.
    bool ReadFrom(const CKParameter *parameter);
    bool WriteTo(CKParameter *parameter) const;
    // Text form "x,y;x,y;..."; false (and no points) when malformed.
    bool FromText(std::string_view text);
    std::string ToText() const;

private:
    std::vector<Point> m_Points;
};
