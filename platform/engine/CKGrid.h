#pragma once
// Grids (class 50): a 3D entity cut into width x length cells that carries
// named layers of one integer a cell. Scripts and debug displays write the
// layers; hiding a grid and showing it again makes it show its new values.

#include "engine/CK3dEntity.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CKLayer {
public:
    CKLayer(std::string name, int width, int length);

    const std::string &GetName() const { return m_Name; }
    // A cell outside the grid is neither written (false) nor read (0).
    bool SetValue(int x, int y, int value);
    int GetValue(int x, int y) const;

private:
    friend class CKGrid;
    bool Holds(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Length; }

    std::string m_Name;
    int m_Width = 0, m_Length = 0;
    std::vector<int> m_Values;
};

class CKGrid : public CK3dEntity {
public:
    // The most cells along either side.
    static constexpr int kMaxSide = 256;
    // The most layers a grid carries.
    static constexpr int kMaxLayers = 16;

    using CK3dEntity::CK3dEntity;

    int GetWidth() const { return m_Width; }
    int GetLength() const { return m_Length; }
    // Sizes outside 0..kMaxSide are refused; the layers keep their names and
    // start again at 0.
    CKERROR SetDimensions(int width, int length);

    // The layer of that name, added at 0 when the grid has none; null beyond
    // kMaxLayers. Layers live as long as their grid.
    CKLayer *AddLayer(std::string_view name);
    CKLayer *GetLayerByName(std::string_view name) const;
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    int m_Width = 0, m_Length = 0;
    std::vector<std::unique_ptr<CKLayer>> m_Layers;
};
