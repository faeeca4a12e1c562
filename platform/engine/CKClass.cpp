#include "engine/CKClass.h"

#include "engine/CKObject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

struct ClassRegistry {
    std::vector<CKClassDesc> byId; // index = class id; id 0 = empty slot
    std::vector<CK_CLASSID> ids;
};

ClassRegistry &Registry() {
    static ClassRegistry registry;
    return registry;
}

// Every cast asks whether one class derives from another. For the engine's
// own classes (small ids) the answer is one bit: bit p of a class's entry is
// set when p is the class or one of its ancestors. Constant-initialised, so
// classes registered during static initialisation find it ready.
constexpr CK_CLASSID kSmallClasses = 63;
constexpr std::uint64_t kChainLeavesSmallIds = std::uint64_t(1) << kSmallClasses;
constinit std::array<std::uint64_t, kSmallClasses> g_SmallAncestry{};

std::uint64_t AncestryOf(CK_CLASSID cid) {
    const std::vector<CKClassDesc> &byId = Registry().byId;
    std::uint64_t bits = 0;
    for (int depth = 0; depth < 64 && cid > 0; ++depth) {
        if (cid >= kSmallClasses)
            return bits | kChainLeavesSmallIds;
        bits |= std::uint64_t(1) << cid;
        if (std::size_t(cid) >= byId.size() || byId[std::size_t(cid)].id == 0)
            return bits;
        cid = byId[std::size_t(cid)].parent;
    }
    // A chain still going after 64 steps is a cycle: let the bounded walk answer.
    return cid > 0 ? bits | kChainLeavesSmallIds : bits;
}

void RebuildSmallAncestry() {
    const std::vector<CKClassDesc> &byId = Registry().byId;
    for (CK_CLASSID cid = 1; cid < kSmallClasses; ++cid) {
        const bool registered = std::size_t(cid) < byId.size() && byId[std::size_t(cid)].id != 0;
        g_SmallAncestry[std::size_t(cid)] = registered ? AncestryOf(cid) : 0;
    }
}

bool WalkIsChildClassOf(CK_CLASSID child, CK_CLASSID parent) {
    const std::vector<CKClassDesc> &byId = Registry().byId;
    for (int depth = 0; depth < 64 && child > 0; ++depth) {
        if (child == parent)
            return true;
        if (std::size_t(child) >= byId.size() || byId[std::size_t(child)].id == 0)
            return false;
        child = byId[std::size_t(child)].parent;
    }
    return false;
}

} // namespace

bool CKRegisterClass(const CKClassDesc &desc) {
    if (desc.id <= 0 || desc.id > 4096)
        return false;
    ClassRegistry &r = Registry();
    if (std::size_t(desc.id) >= r.byId.size())
        r.byId.resize(std::size_t(desc.id) + 1);
    if (r.byId[std::size_t(desc.id)].id != 0)
        return false;
    r.byId[std::size_t(desc.id)] = desc;
    r.ids.insert(std::lower_bound(r.ids.begin(), r.ids.end(), desc.id), desc.id);
    RebuildSmallAncestry();
    return true;
}

bool CKUnregisterClass(const CKClassDesc &desc) {
    const CKClassDesc *registered = CKGetClassDesc(desc.id);
    if (!registered || registered->name != desc.name || registered->factory != desc.factory)
        return false;
    ClassRegistry &r = Registry();
    r.byId[std::size_t(desc.id)] = CKClassDesc{};
    r.ids.erase(std::lower_bound(r.ids.begin(), r.ids.end(), desc.id));
    RebuildSmallAncestry();
    return true;
}

const CKClassDesc *CKGetClassDesc(CK_CLASSID cid) {
    const ClassRegistry &r = Registry();
    if (cid <= 0 || std::size_t(cid) >= r.byId.size() || r.byId[std::size_t(cid)].id == 0)
        return nullptr;
    return &r.byId[std::size_t(cid)];
}

const CKClassDesc *CKGetClassDescByName(std::string_view name) {
    for (const CKClassDesc &d : Registry().byId)
        if (d.id != 0 && name == d.name)
            return &d;
    return nullptr;
}

const std::vector<CK_CLASSID> &CKGetClassIds() {
    return Registry().ids;
}

bool CKIsChildClassOf(CK_CLASSID child, CK_CLASSID parent) {
    if (child > 0 && child < kSmallClasses) {
        const std::uint64_t bits = g_SmallAncestry[std::size_t(child)];
        if (!(bits & kChainLeavesSmallIds)) {
            if (parent > 0 && parent < kSmallClasses)
                return child == parent || ((bits >> parent) & 1) != 0;
            return false;
        }
    }
    // Classes of plug-ins and tests: walk the chain (short, and bounded in
    // case of a cycle).
    return WalkIsChildClassOf(child, parent);
}

CKSTRING CKClassIDToString(CK_CLASSID cid) {
    const CKClassDesc *d = CKGetClassDesc(cid);
    return d ? d->name : "";
}

// The abstract roots of the hierarchy.
CK_REGISTER_ABSTRACT_CLASS(Object, CKCID_OBJECT, 0, "Object");
CK_REGISTER_ABSTRACT_CLASS(SceneObject, CKCID_SCENEOBJECT, CKCID_OBJECT, "Scene Object");
CK_REGISTER_ABSTRACT_CLASS(BeObject, CKCID_BEOBJECT, CKCID_SCENEOBJECT, "Behavioral Object");
CK_REGISTER_ABSTRACT_CLASS(RenderObject, CKCID_RENDEROBJECT, CKCID_BEOBJECT, "Render Object");
