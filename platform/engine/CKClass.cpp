#include "engine/CKClass.h"

#include "engine/CKObject.h"

#include <algorithm>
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
    return true;
}

bool CKUnregisterClass(const CKClassDesc &desc) {
    const CKClassDesc *registered = CKGetClassDesc(desc.id);
    if (!registered || registered->name != desc.name || registered->factory != desc.factory)
        return false;
    ClassRegistry &r = Registry();
    r.byId[std::size_t(desc.id)] = CKClassDesc{};
    r.ids.erase(std::lower_bound(r.ids.begin(), r.ids.end(), desc.id));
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
    // Asked for every cast: the walk reads the table directly. The chain is
    // short (at most six levels); a cycle cannot form because a class can
    // only name a parent, and we stop after a bounded walk anyway.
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

CKSTRING CKClassIDToString(CK_CLASSID cid) {
    const CKClassDesc *d = CKGetClassDesc(cid);
    return d ? d->name : "";
}

// The abstract roots of the hierarchy.
CK_REGISTER_ABSTRACT_CLASS(Object, CKCID_OBJECT, 0, "Object");
CK_REGISTER_ABSTRACT_CLASS(SceneObject, CKCID_SCENEOBJECT, CKCID_OBJECT, "Scene Object");
CK_REGISTER_ABSTRACT_CLASS(BeObject, CKCID_BEOBJECT, CKCID_SCENEOBJECT, "Behavioral Object");
CK_REGISTER_ABSTRACT_CLASS(RenderObject, CKCID_RENDEROBJECT, CKCID_BEOBJECT, "Render Object");
