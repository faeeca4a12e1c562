/*
 * Evaluates 3D curves as chains of cubic Hermite arcs and 2D curves as sorted points joined by
 * straight lines, and loads and saves them. A 3D curve holds its control points by id and each
 * point holds its curve's id back; adding, removing and deleting keep the two sides in step. Every
 * length or position query rebuilds its data from the live points: Segments derives the arcs,
 * Measure samples them into cumulative lengths, and GetPos searches that table. Nothing is cached,
 * so a moved point shows at the next query, at the cost of measuring the whole curve each time.
 * Loading takes two steps, checking the point references first and linking them afterwards.
 */
#include "engine/CKCurve.h"

#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Samples per segment for arc lengths: enough for the slow, wide curves of
// cutscenes and cameras to stay within a millimetre over tens of metres.
constexpr int kSamples = 64;

// Blends two end points and their derivatives with respect to s. At s = 0 the weights leave only
// p0 and at s = 1 only p1, so neighbouring arcs meet exactly. Halfway, the points weigh 0.5 each
// and the derivatives 0.125 and -0.125.
VxVector Hermite(const VxVector &p0, const VxVector &d0, const VxVector &p1, const VxVector &d1, float s) {
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return p0 * h00 + d0 * h10 + p1 * h01 + d1 * h11;
}

// The weights are those of Hermite differentiated by s, so the two must change together. The
// result is d0 at s = 0 and d1 at s = 1; its length depends on the tangents, which is why GetPos
// normalizes it.
VxVector HermiteDerivative(const VxVector &p0, const VxVector &d0, const VxVector &p1, const VxVector &d1,
                           float s) {
    const float s2 = s * s;
    return p0 * (6.0f * s2 - 6.0f * s) + d0 * (3.0f * s2 - 4.0f * s + 1.0f) + p1 * (-6.0f * s2 + 6.0f * s) +
           d1 * (3.0f * s2 - 2.0f * s);
}

VxVector WorldPosition(const CK3dEntity *e) {
    VxVector p;
    e->GetPosition(&p);
    return p;
}

} // namespace

// ---- Curve points ------------------------------------------------------------------

CKCurve *CKCurvePoint::GetCurve() const {
    // The id is looked up on each call. Ids are never reused, so one left from a destroyed curve
    // cannot name another object.
    return CKCast<CKCurve>(m_Context->GetObject(m_Curve), CKCID_CURVE);
}

// A null argument leaves that handle as it was, so one side can be set alone.
void CKCurvePoint::SetTangents(const VxVector *in, const VxVector *out) {
    if (in)
        m_In = *in;
    if (out)
        m_Out = *out;
}

void CKCurvePoint::GetTangents(VxVector *in, VxVector *out) const {
    if (in)
        *in = m_In;
    if (out)
        *out = m_Out;
}

bool CKCurvePoint::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    float in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadBool(entry, "tcb", m_UseTCB) ||
        !reader.ReadFloat(entry, "tension", m_Tension) ||
        !reader.ReadFloat(entry, "continuity", m_Continuity) || !reader.ReadFloat(entry, "bias", m_Bias) ||
        !reader.ReadFloats(entry, "in", in, 3) || !reader.ReadFloats(entry, "out", out, 3))
        return false;
    // The handles are replaced only once every read has succeeded.
    m_In = {in[0], in[1], in[2]};
    m_Out = {out[0], out[1], out[2]};
    return true;
}

void CKCurvePoint::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    // Handles are written only for a point that steers by them; for a TCB point the tangents are
    // computed again from its neighbours. The settings below are likewise written only when they
    // differ from their default of zero.
    if (!m_UseTCB) {
        entry["tcb"] = false;
        entry["in"] = {m_In.x, m_In.y, m_In.z};
        entry["out"] = {m_Out.x, m_Out.y, m_Out.z};
    }
    if (m_Tension != 0.0f)
        entry["tension"] = m_Tension;
    if (m_Continuity != 0.0f)
        entry["continuity"] = m_Continuity;
    if (m_Bias != 0.0f)
        entry["bias"] = m_Bias;
}

// ---- Curves --------------------------------------------------------------------------

int CKCurve::GetControlPointCount() const {
    return int(m_Points.size());
}

// A destroyed point keeps its slot in the list, so an index below GetControlPointCount can still
// give null; callers have to test the result.
CKCurvePoint *CKCurve::GetControlPoint(int index) const {
    if (index < 0 || index >= GetControlPointCount())
        return nullptr;
    return CKCast<CKCurvePoint>(m_Context->GetObject(m_Points[std::size_t(index)]), CKCID_CURVEPOINT);
}

// Points are joined in the order they are added. A point already in this curve is refused, so each
// id is in the list at most once.
CKERROR CKCurve::AddControlPoint(CKCurvePoint *point) {
    if (!point || std::find(m_Points.begin(), m_Points.end(), point->GetID()) != m_Points.end())
        return CKERR_INVALIDPARAMETER;
    m_Points.push_back(point->GetID());
    point->m_Curve = GetID();
    return CK_OK;
}

CKERROR CKCurve::RemoveControlPoint(CKCurvePoint *point) {
    // Erasing nothing means the point was not in this curve; its link is then left alone, since it
    // may name another curve.
    if (!point || std::erase(m_Points, point->GetID()) == 0)
        return CKERR_INVALIDPARAMETER;
    point->m_Curve = 0;
    return CK_OK;
}

// The Hermite segments between the live points, with the derivative each end
// gives: its handles, or Kochanek-Bartels tangents from its neighbours (an
// open curve's ends mirror their one neighbour).
std::vector<CKCurve::Segment> CKCurve::Segments() const {
    std::vector<const CKCurvePoint *> points;
    // Destroyed points are dropped before anything is computed, so the live points on either side
    // of a gap become neighbours.
    for (int i = 0; i < GetControlPointCount(); ++i)
        if (const CKCurvePoint *p = GetControlPoint(i))
            points.push_back(p);
    const std::size_t n = points.size();
    std::vector<VxVector> pos, outgoing(n), incoming(n);
    for (const CKCurvePoint *p : points)
        pos.push_back(WorldPosition(p));
    for (std::size_t i = 0; i < n; ++i) {
        const CKCurvePoint *p = points[i];
        if (!p->m_UseTCB) {
            outgoing[i] = p->m_Out;
            // The in handle points back along the curve, so it is negated to give a derivative in
            // the direction of travel: a handle of (-1, 0, 0) arrives with (1, 0, 0).
            incoming[i] = -p->m_In;
            continue;
        }
        const VxVector &here = pos[i];
        VxVector before, after;
        // A lone point has no neighbour; without this case the open branch would read pos[1] past
        // the end.
        if (n < 2) {
            before = after = VxVector(0.0f);
        } else if (!m_Open) {
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: with
            // 4 points, point 0 takes point 3 as its predecessor.
            before = here - pos[(i + n - 1) % n];
            after = pos[(i + 1) % n] - here;
        } else {
            before = i > 0 ? here - pos[i - 1] : pos[1] - here;
            after = i + 1 < n ? pos[i + 1] - here : here - pos[n - 2];
        }
        const float t = p->m_Tension, c = p->m_Continuity, b = p->m_Bias;
        // With all three settings at 0, both tangents are half of before + after, the same on
        // either side. Tension 1 makes both zero. Bias 1 uses only the step before. Continuity 1
        // leaves along the step before but arrives along the step after, which makes a corner.
        outgoing[i] =
            before * ((1 - t) * (1 + b) * (1 + c) * 0.5f) + after * ((1 - t) * (1 - b) * (1 - c) * 0.5f);
        incoming[i] =
            before * ((1 - t) * (1 + b) * (1 - c) * 0.5f) + after * ((1 - t) * (1 - b) * (1 + c) * 0.5f);
    }
    std::vector<Segment> segments;
    // Four points give 3 arcs when open and 4 when closed, the last one returning to the first
    // point. Below two points there are none.
    const std::size_t count = n < 2 ? 0 : (m_Open ? n - 1 : n);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % n;
        segments.push_back({pos[i], outgoing[i], pos[j], incoming[j]});
    }
    return segments;
}

// Adds up the straight chords between samples. The total runs on across segments, so lengths never
// decreases and can be binary searched. Sample k of segment i is stored at i * kSamples + k - 1;
// the start at length 0 has no entry. GetPos depends on this layout.
CKCurve::Table CKCurve::Measure() const {
    Table table;
    table.segments = Segments();
    float total = 0.0f;
    for (const Segment &s : table.segments) {
        VxVector last = s.p0;
        for (int k = 1; k <= kSamples; ++k) {
            const VxVector p = Hermite(s.p0, s.d0, s.p1, s.d1, float(k) / kSamples);
            total += (p - last).Magnitude();
            table.lengths.push_back(total);
            last = p;
        }
    }
    return table;
}

float CKCurve::GetLength() const {
    const Table table = Measure();
    return table.lengths.empty() ? 0.0f : table.lengths.back();
}

CKERROR CKCurve::GetPos(float t, VxVector *position, VxVector *direction) const {
    const Table table = Measure();
    const float length = table.lengths.empty() ? 0.0f : table.lengths.back();
    // Written as !(length > 0) so that a NaN length lands here too. Coincident points give length
    // zero, and dividing the curve by distance would have no meaning.
    if (table.segments.empty() || !(length > 0.0f) || !std::isfinite(length)) {
        const CKCurvePoint *first = nullptr;
        for (int i = 0; i < GetControlPointCount() && !first; ++i)
            first = GetControlPoint(i);
        if (position)
            *position = first ? WorldPosition(first) : VxVector(0.0f);
        if (direction)
            *direction = VxVector(0.0f);
        return first ? CK_OK : CKERR_INVALIDOPERATION;
    }
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    const float distance = t * length;
    // The first sample at or beyond the distance, and the fraction of the
    // way to it from the one before.
    const auto it = std::lower_bound(table.lengths.begin(), table.lengths.end(), distance);
    // Keeps the index inside the table even if the search returns the end.
    const std::size_t sample = std::min(std::size_t(it - table.lengths.begin()), table.lengths.size() - 1);
    // The first sample has no entry before it; its span starts at the curve's start, at length 0.
    const float before = sample == 0 ? 0.0f : table.lengths[sample - 1];
    const float span = table.lengths[sample] - before;
    // Coincident samples give an empty span, which must not be divided by.
    const float fraction = span > 0.0f ? std::clamp((distance - before) / span, 0.0f, 1.0f) : 0.0f;
    // Turns the table index back into an arc and its parameter. Index 70 with fraction 0.5 is
    // segment 1 at s = (6 + 0.5) / 64, about 0.102.
    const std::size_t segment = sample / kSamples;
    const float s = (float(sample % kSamples) + fraction) / kSamples;
    const Segment &seg = table.segments[segment];
    if (position)
        *position = Hermite(seg.p0, seg.d0, seg.p1, seg.d1, s);
    if (direction)
        *direction = Normalize(HermiteDerivative(seg.p0, seg.d0, seg.p1, seg.d1, s));
    return CK_OK;
}

void CKCurve::PreDelete() {
    // The points outlive the curve, so their links to it are cleared. A point added to another
    // curve since then names that one and is left alone.
    for (CK_ID id : m_Points)
        if (auto *p = CKCast<CKCurvePoint>(m_Context->GetObject(id), CKCID_CURVEPOINT);
            p && p->m_Curve == GetID())
            p->m_Curve = 0;
    CK3dEntity::PreDelete();
}

bool CKCurve::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    bool closed = false;
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadBool(entry, "closed", closed))
        return false;
    m_Open = !closed;
    const auto it = entry.find("points");
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("a curve's \"points\" must be a list of curve point ids");
    // References are only checked here, as the points may not be linked yet. ResolveData relies on
    // this class check for its static_cast.
    for (const auto &point : *it)
        if (!reader.CheckRef(point, CKCID_CURVEPOINT, "curve point"))
            return false;
    return true;
}

void CKCurve::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CK3dEntity::ResolveData(entry, reader);
    // AddControlPoint keeps the order of the file and ignores a null or a point listed twice, as
    // its result is not looked at.
    if (const auto it = entry.find("points"); it != entry.end())
        for (const auto &point : *it)
            AddControlPoint(static_cast<CKCurvePoint *>(reader.Resolve(point)));
}

void CKCurve::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    nlohmann::json points = nlohmann::json::array();
    // Points that give a null reference, such as destroyed ones, are left out, so the saved list
    // can be shorter than the point count.
    for (int i = 0; i < GetControlPointCount(); ++i)
        if (auto r = writer.Ref(GetControlPoint(i)); !r.is_null())
            points.push_back(r);
    entry["points"] = points;
    if (!m_Open)
        entry["closed"] = true;
}

CK_REGISTER_CLASS(CKCurvePoint, CKCID_CURVEPOINT, CKCID_3DENTITY, "Curve Point");
CK_REGISTER_CLASS(CKCurve, CKCID_CURVE, CKCID_3DENTITY, "Curve");

// ---- 2D curves --------------------------------------------------------------------------

const CK2dCurve::Point *CK2dCurve::GetControlPoint(int index) const {
    // The pointer leads into the point list and holds only until the points are next changed.
    return index >= 0 && index < GetControlPointCount() ? &m_Points[std::size_t(index)] : nullptr;
}

bool CK2dCurve::AddControlPoint(float x, float y) {
    // A NaN compares false with everything and would break the sorted order that the searches
    // need.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // Finds the first point whose x is not below the new one. An equal x is overwritten, so the x
    // values stay strictly increasing and Evaluate never divides by zero.
    auto pos = std::lower_bound(m_Points.begin(), m_Points.end(), x,
                                [](const Point &p, float v) { return p.x < v; });
    if (pos != m_Points.end() && pos->x == x)
        pos->y = y;
    else
        m_Points.insert(pos, {x, y});
    return true;
}

float CK2dCurve::Evaluate(float x) const {
    if (m_Points.empty())
        return 0.0f;
    x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    if (x <= m_Points.front().x)
        return m_Points.front().y;
    if (x >= m_Points.back().x)
        return m_Points.back().y;
    // The two returns above leave x strictly between the first and last points, so hi is a real
    // point and has one before it. Between (0, 0) and (0.5, 2), x = 0.25 gives 0 + 2 * 0.25 / 0.5
    // = 1.
    auto hi = std::upper_bound(m_Points.begin(), m_Points.end(), x,
                               [](float v, const Point &p) { return v < p.x; });
    auto lo = hi - 1;
    return lo->y + (hi->y - lo->y) * (x - lo->x) / (hi->x - lo->x);
}

// The old points go first, so every failure leaves the curve empty. The value is a run of float
// pairs x, y, 8 bytes a point; a size of zero is a valid curve without points.
bool CK2dCurve::ReadFrom(const CKParameter *parameter) {
    m_Points.clear();
    if (!parameter || parameter->GetGUID() != CKPGUID_2DCURVE)
        return false;
    const int size = parameter->GetDataSize();
    if (size % int(2 * sizeof(float)) != 0)
        return false;
    std::vector<float> values(std::size_t(size) / sizeof(float));
    if (size)
        std::memcpy(values.data(), parameter->GetReadDataPtr(), std::size_t(size));
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        if (!AddControlPoint(values[i], values[i + 1])) {
            m_Points.clear();
            return false;
        }
    return true;
}

bool CK2dCurve::WriteTo(CKParameter *parameter) const {
    if (!parameter || parameter->GetGUID() != CKPGUID_2DCURVE)
        return false;
    if (m_Points.empty())
        return parameter->SetStringValue("");
    // Lays the points out as x, y pairs in rising x, the form ReadFrom takes: three points make 24
    // bytes.
    std::vector<float> values;
    for (const Point &p : m_Points) {
        values.push_back(p.x);
        values.push_back(p.y);
    }
    return parameter->SetValue(values.data(), int(values.size() * sizeof(float))) == CK_OK;
}

bool CK2dCurve::FromText(std::string_view text) {
    m_Points.clear();
    // Strips spaces around the number, then requires the whole rest to be one finite number, so
    // "1.5abc" is refused. This also refuses a third value: in "0,1,2" the second part is "1,2".
    auto number = [](std::string_view s, float &v) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
    };
    // Takes one pair per turn, up to the next semicolon. Empty text gives a curve without points
    // and succeeds, and a semicolon after the last pair is accepted.
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view pair = text.substr(0, semicolon);
        const std::size_t comma = pair.find(',');
        float x, y;
        if (comma == std::string_view::npos || !number(pair.substr(0, comma), x) ||
            !number(pair.substr(comma + 1), y) || !AddControlPoint(x, y)) {
            m_Points.clear();
            return false;
        }
        text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    }
    return true;
}

std::string CK2dCurve::ToText() const {
    std::string text;
    char buf[64];
    for (const Point &p : m_Points) {
        // Nine significant digits are enough to bring a float back exactly. The separator goes
        // before every pair but the first.
        std::snprintf(buf, sizeof buf, "%s%.9g,%.9g", text.empty() ? "" : ";", double(p.x), double(p.y));
        text += buf;
    }
    return text;
}
