#pragma once
// Curves of the scenes, as far as the pan camera reads them: a 3D entity with
// an ordered list of control points, each a 3D entity of its own. The engine
// stand-in has no curve class yet, so the game registers this minimal one
// under the engine's class ids (curve 43, curve point 36); compositions write
// a curve as class "Curve" with "points": [ids of its "Curve Point" objects].

#include "engine/CK3dEntity.h"

#include <vector>

class CKCurvePoint : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;
};

class CKCurve : public CK3dEntity {
public:
    using CK3dEntity::CK3dEntity;

    int GetControlPointCount() const;
    // Null for an index outside the list or a point destroyed since.
    CKCurvePoint *GetControlPoint(int index) const;
    void AddControlPoint(CKCurvePoint *point);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    std::vector<CK_ID> m_Points;
};

// Keeps the classes registered when the game is linked from a static library.
void RegisterCurveClasses();
