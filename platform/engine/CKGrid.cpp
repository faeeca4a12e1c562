/*
 * Keeps a grid's named integer layers in step with its dimensions, and loads and saves their
 * layout. Each layer holds its own copy of the width and length, so SetDimensions rebuilds them
 * all and AddLayer sizes a new one from the grid. Dimensions and layer names are saved but cell
 * values are not, so newly loaded layers start at 0.
 */
#include "engine/CKGrid.h"

#include "engine/CKClass.h"
#include "engine/CKComposition.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>

CKLayer::CKLayer(std::string name, int width, int length)
    : m_Name(std::move(name)), m_Width(width), m_Length(length),
      m_Values(static_cast<std::size_t>(width) * static_cast<std::size_t>(length), 0) {}

bool CKLayer::SetValue(int x, int y, int value) {
    if (!Holds(x, y))
        return false;
    // Cells are stored row by row: with a width of 4, cell (1, 2) is at 2 * 4 + 1 = 9.
    m_Values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) + static_cast<std::size_t>(x)] =
        value;
    return true;
}

int CKLayer::GetValue(int x, int y) const {
    if (!Holds(x, y))
        return 0;
    return m_Values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width) +
                    static_cast<std::size_t>(x)];
}

CKERROR CKGrid::SetDimensions(int width, int length) {
    if (width < 0 || length < 0 || width > kMaxSide || length > kMaxSide)
        return CKERR_INVALIDPARAMETER;
    m_Width = width;
    m_Length = length;
    // Assigning into the existing object keeps CKLayer pointers held by callers valid; the values
    // go back to 0 even when the size is unchanged.
    for (auto &layer : m_Layers)
        *layer = CKLayer(layer->GetName(), width, length);
    return CK_OK;
}

CKLayer *CKGrid::AddLayer(std::string_view name) {
    // Looked up before the limit is checked, so a full grid still returns a layer it already has.
    if (CKLayer *existing = GetLayerByName(name))
        return existing;
    if (GetLayerCount() >= kMaxLayers)
        return nullptr;
    m_Layers.push_back(std::make_unique<CKLayer>(std::string(name), m_Width, m_Length));
    return m_Layers.back().get();
}

CKLayer *CKGrid::GetLayerByName(std::string_view name) const {
    for (const auto &layer : m_Layers)
        if (layer->GetName() == name)
            return layer.get();
    return nullptr;
}

bool CKGrid::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    int width = 0, length = 0;
    if (!CK3dEntity::LoadData(entry, reader) || !reader.ReadInt(entry, "width", width) ||
        !reader.ReadInt(entry, "length", length))
        return false;
    // Must come before the layers are added, since AddLayer takes the current size.
    if (SetDimensions(width, length) != CK_OK)
        return reader.Fail("a grid's \"width\" and \"length\" must be 0 to " + std::to_string(kMaxSide));
    const auto it = entry.find("layers");
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("a grid's \"layers\" must be a list of layer names");
    for (const auto &name : *it) {
        if (!name.is_string())
            return reader.Fail("a grid's \"layers\" must be a list of layer names");
        // A repeated name yields the existing layer and takes no extra place.
        if (!AddLayer(name.get<std::string>()))
            return reader.Fail("a grid carries " + std::to_string(kMaxLayers) + " layers at most");
    }
    return true;
}

void CKGrid::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    CK3dEntity::SaveData(entry, writer);
    entry["width"] = m_Width;
    entry["length"] = m_Length;
    nlohmann::json layers = nlohmann::json::array();
    for (const auto &layer : m_Layers)
        layers.push_back(layer->GetName());
    entry["layers"] = layers;
}

CK_REGISTER_CLASS(CKGrid, CKCID_GRID, CKCID_3DENTITY, "Grid");
