/*
 * Looks for uses of the source in the context's local parameters, scenes and groups, and puts the
 * destination there. It then descends into what both objects hold, pairs the parts by name and
 * calls itself on the pairs, so a character leads through body parts, meshes and materials down to
 * textures. The three searches run again at each level, and the counts are summed on the way back.
 * Parameters have their value replaced, while scenes and groups gain the destination and keep the
 * source.
 */
#include "plugin/authoring/CompositionCleanUp.h"

#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKCharacter.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"
#include "engine/CKTexture.h"

#include <string>
#include <vector>

namespace {

// Local parameters the engine made for its own use are left alone.
constexpr CKDWORD kEngineOwnedParameter = 0x2000000;

void Console(CKContext *context, const std::string &text) {
    context->OutputToConsole(text.c_str(), false);
}

// Text beyond 1023 characters is cut; snprintf still ends it with a NUL, so the conversion to a
// string stays within the buffer.
std::string Format(const char *format, auto... values) {
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

bool IsOfType(const CKObject *object, CK_CLASSID cid) {
    return object && object->IsInstanceOf(cid);
}

int ReplaceInParameters(CKContext *context, CKObject *source, CKObject *destination) {
    // A class without a parameter type has nothing to compare the parameters with, so the search
    // ends with no change.
    const CKParameterTypeDesc *sourceType = CKGetParameterTypeOfClass(source->GetClassID());
    if (!sourceType)
        return 0;
    int changed = 0;
    // Works on a copy of the id list, so the loop does not depend on the engine's list staying
    // unchanged. The ids are looked up again one by one, and those without an object are skipped.
    for (CK_ID id : std::vector<CK_ID>(context->GetObjectsListByClassID(CKCID_PARAMETERLOCAL))) {
        auto *parameter = static_cast<CKParameter *>(context->GetObject(id));
        if (!parameter || (parameter->GetObjectFlags() & kEngineOwnedParameter) || !parameter->GetOwner())
            continue;
        // The source's type must derive from the parameter's type, not the reverse: a parameter of
        // a more general type may hold the source. Only then is its value compared with the source
        // itself.
        const CKParameterTypeDesc *type = parameter->GetTypeDesc();
        if (!type || !CKIsParameterTypeDerivedFrom(sourceType->guid, type->guid) ||
            parameter->GetValueObject() != source)
            continue;
        Console(context,
                Format("  param: Replaced '%s' of type '%s' found in script '%s'", parameter->GetName(),
                       type->name ? type->name : "", parameter->GetOwner()->GetName()));
        parameter->SetValueObject(destination);
        ++changed;
    }
    return changed;
}

int ReplaceInScenes(CKContext *context, CKObject *source, CKObject *destination) {
    CKLevel *level = context->GetCurrentLevel();
    // Without a current level this is null, and no scene is then treated as the level scene.
    const CKScene *levelScene = level ? level->GetLevelScene() : nullptr;
    int changed = 0;
    for (CK_ID id : std::vector<CK_ID>(context->GetObjectsListByClassID(CKCID_SCENE))) {
        auto *scene = static_cast<CKScene *>(context->GetObject(id));
        if (!scene || !scene->IsObjectHere(source))
            continue;
        // The initial conditions are only reported here; the flags are the only state carried over
        // to the destination.
        if (scene->HasObjectInitialConditions(source))
            Assert("Warning: object '%s' have an I.C. in the scene '%s'!", source->GetName(),
                   scene->GetName());
        // The flags are read before the destination is added and written after it, so they replace
        // whatever the adding gave it.
        const CKDWORD flags = scene->GetObjectFlags(source);
        if (scene != levelScene) {
            Console(context, Format("  scene: was present in scene '%s'", scene->GetName()));
            scene->AddObjectToScene(destination, true);
            ++changed;
        }
        // In the level scene the destination is not added, so it gets the source's flags only if
        // it is already there. That flag copy is not counted as a change.
        if (scene->IsObjectHere(destination))
            scene->SetObjectFlags(destination, flags);
    }
    return changed;
}

int ReplaceInGroups(CKContext *context, CKObject *source, CKObject *destination) {
    // Groups take only CKBeObject members. For any other destination this is null and the loop
    // below changes nothing.
    auto *member = dynamic_cast<CKBeObject *>(destination);
    int changed = 0;
    for (CK_ID id : std::vector<CK_ID>(context->GetObjectsListByClassID(CKCID_GROUP))) {
        auto *group = static_cast<CKGroup *>(context->GetObject(id));
        if (!group || !group->IsMember(source) || !member)
            continue;
        Console(context, Format("  group: was present in group '%s'", group->GetName()));
        group->AddObject(member);
        ++changed;
    }
    return changed;
}

// The first item of that name wins when several share it. Item cannot be deduced from the
// arguments, so callers name it; null items in the list are passed over.
template <class Item, class List> Item *FindByName(const List &list, const std::string &name) {
    for (Item *item : list)
        if (item && item->Name() == name)
            return item;
    return nullptr;
}

// Collects the meshes into a list of its own, so the descent does not walk the entity while
// references are being changed. Null slots are kept, and the users of the list test for them.
std::vector<CKMesh *> Meshes(CK3dEntity *entity) {
    std::vector<CKMesh *> meshes;
    for (int i = 0; i < entity->GetMeshCount(); ++i)
        meshes.push_back(entity->GetMesh(i));
    return meshes;
}

std::vector<CKMaterial *> Materials(CKMesh *mesh) {
    std::vector<CKMaterial *> materials;
    for (int i = 0; i < mesh->GetMaterialCount(); ++i)
        materials.push_back(mesh->GetMaterial(i));
    return materials;
}

} // namespace

int ReplaceReferences(const CKBehaviorContext &behaviorContext, CKObject *source, CKObject *destination,
                      bool copyLocalMatrix) {
    return ReplaceReferences(behaviorContext.Context, source, destination, copyLocalMatrix);
}

int ReplaceReferences(CKContext *context, CKObject *source, CKObject *destination, bool copyLocalMatrix) {
    if (!context || !source || !destination)
        return 0;
    // The object itself is handled before its parts. The type tests further down are not
    // exclusive: a character is also a 3D entity, so it goes through both its body parts and its
    // meshes.
    int changed = ReplaceInParameters(context, source, destination);
    changed += ReplaceInScenes(context, source, destination);
    changed += ReplaceInGroups(context, source, destination);
    if (IsOfType(source, CKCID_CHARACTER) && IsOfType(destination, CKCID_CHARACTER)) {
        Console(context, Format("  Object '%s' is a CHARACTER, iterating bodyparts...", source->GetName()));
        auto *from = static_cast<CKCharacter *>(source);
        auto *to = static_cast<CKCharacter *>(destination);
        for (int i = 0; i < from->GetBodyPartCount(); ++i) {
            CKBodyPart *part = from->GetBodyPart(i);
            if (!part)
                continue;
            // The parts are paired by name, so their order in the two characters may differ. A
            // part without a counterpart is reported and its meshes are not visited.
            if (CKBodyPart *match = to->GetBodyPartByName(part->Name()))
                changed += ReplaceReferences(context, part, match, copyLocalMatrix);
            else
                Assert("Warning: couln't find bodypart '%s' in destination object!", part->GetName());
        }
    }
    if (IsOfType(source, CKCID_3DENTITY) && IsOfType(destination, CKCID_3DENTITY)) {
        Console(context, Format("  Object '%s' is a 3DENTITY, iterating meshes...", source->GetName()));
        auto *from = static_cast<CK3dEntity *>(source);
        auto *to = static_cast<CK3dEntity *>(destination);
        // The flag is handed down the recursion, so matched body parts take over the local matrix
        // of their counterparts as well.
        if (copyLocalMatrix)
            to->SetLocalMatrix(from->GetLocalMatrix());
        const std::vector<CKMesh *> targets = Meshes(to);
        for (CKMesh *mesh : Meshes(from)) {
            if (!mesh)
                continue;
            // The name decides, not the slot: a mesh in slot 0 of the source may match one in slot
            // 2 of the destination.
            if (CKMesh *match = FindByName<CKMesh>(targets, mesh->Name()))
                changed += ReplaceReferences(context, mesh, match, copyLocalMatrix);
            else
                Assert("Warning: couln't find mesh '%s' in destination object!", mesh->GetName());
        }
    }
    if (IsOfType(source, CKCID_MESH) && IsOfType(destination, CKCID_MESH)) {
        Console(context, Format("  Object '%s' is a MESH, iterating materials...", source->GetName()));
        // The destination's materials are listed once, before the loop, and searched again for
        // each source material.
        const std::vector<CKMaterial *> targets = Materials(static_cast<CKMesh *>(destination));
        for (CKMaterial *material : Materials(static_cast<CKMesh *>(source))) {
            if (!material)
                continue;
            if (CKMaterial *match = FindByName<CKMaterial>(targets, material->Name()))
                changed += ReplaceReferences(context, material, match, copyLocalMatrix);
            else
                Assert("Warning: couln't find material '%s' in destination object!", material->GetName());
        }
    }
    if (IsOfType(source, CKCID_MATERIAL) && IsOfType(destination, CKCID_MATERIAL)) {
        Console(context, Format("  Object '%s' is a MATERIAL, iterating texture...", source->GetName()));
        CKTexture *texture = static_cast<CKMaterial *>(source)->GetTexture();
        CKTexture *other = static_cast<CKMaterial *>(destination)->GetTexture();
        // Each material gives a single texture, so there is no list to search and the two names
        // are compared directly. A source material without a texture is passed over without a
        // report.
        if (texture && other && texture->Name() == other->Name())
            changed += ReplaceReferences(context, texture, other, copyLocalMatrix);
        else if (texture)
            Assert("Warning: couln't find texture '%s' in destination object!", texture->GetName());
    }
    return changed;
}
