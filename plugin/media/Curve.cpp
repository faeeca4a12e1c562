/*
 * Keeps a curve's control points as object ids and looks each one up when it is asked for, so the
 * list holds no pointer to a destroyed point. Loading takes two steps: LoadData only checks the
 * entry, and ResolveData then fills the list from its references.
 */
#include "plugin/media/Curve.h"

#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"

#include <nlohmann/json.hpp>

CK_REGISTER_CLASS(CKCurvePoint, CKCID_CURVEPOINT, CKCID_3DENTITY, "Curve Point");
CK_REGISTER_CLASS(CKCurve, CKCID_CURVE, CKCID_3DENTITY, "Curve");

void RegisterCurveClasses() {}

int CKCurve::GetControlPointCount() const {
    return static_cast<int>(m_Points.size());
}

CKCurvePoint *CKCurve::GetControlPoint(int index) const {
    if (index < 0 || index >= GetControlPointCount())
        return nullptr;
    return CKCast<CKCurvePoint>(GetCKContext()->GetObject(m_Points[static_cast<std::size_t>(index)]),
                                CKCID_CURVEPOINT);
}

void CKCurve::AddControlPoint(CKCurvePoint *point) {
    // A null point is left out, so a reference that does not resolve shortens the list and later
    // points move up one index.
    if (point)
        m_Points.push_back(point->GetID());
}

bool CKCurve::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    if (!CK3dEntity::LoadData(entry, reader))
        return false;
    const auto it = entry.find("points");
    // An entry without points is valid and gives an empty curve.
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("a curve's \"points\" must be an array");
    for (const auto &point : *it)
        if (!reader.CheckRef(point, CKCID_CURVEPOINT, "curve point"))
            return false;
    return true;
}

void CKCurve::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CK3dEntity::ResolveData(entry, reader);
    // Cleared first, so that resolving again replaces the list instead of doubling it.
    m_Points.clear();
    if (const auto it = entry.find("points"); it != entry.end() && it->is_array())
        for (const auto &point : *it)
            AddControlPoint(CKCast<CKCurvePoint>(reader.Resolve(point), CKCID_CURVEPOINT));
}

void CKCurve::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    nlohmann::json points = nlohmann::json::array();
    // Points destroyed since are not written, so the saved list can be shorter than
    // GetControlPointCount.
    for (int i = 0; i < GetControlPointCount(); ++i)
        if (const CKCurvePoint *point = GetControlPoint(i))
            points.push_back(writer.Ref(point));
    entry["points"] = points;
}
