/*
 * Adjusts the objects of a loaded composition in two independent passes. One switches particle
 * behaviors on and hides the meshes of some of their targets; the other destroys object animations
 * that no keyed animation holds. Both work from copied id lists and look objects up by id, and
 * both do nothing for a null context.
 */
#include "plugin/authoring/CompositionCleanUp.h"

#include "shared/DebugLog.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAnimation.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKMesh.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kParticleSwitchIndex = 16;

// Case-sensitive, and matches anywhere in the name, so "ObjectParticleSystem" passes too and gets
// both steps of FixParticleSystems.
bool IsParticleSystem(const std::string &name) {
    return name.find("ParticleSystem") != std::string::npos ||
           name.find("Particle System") != std::string::npos;
}

// Lists are copied first: what a step destroys leaves the engine's lists.
std::vector<CK_ID> ObjectsOfClass(CKContext *context, CK_CLASSID cid) {
    return context->GetObjectsListByClassID(cid);
}

} // namespace

void FixParticleSystems(const CKBehaviorContext &behaviorContext) {
    FixParticleSystems(behaviorContext.Context);
}

void FixParticleSystems(CKContext *context) {
    if (!context)
        return;
    const std::vector<CK_ID> behaviors = ObjectsOfClass(context, CKCID_BEHAVIOR);
    for (auto it = behaviors.rbegin(); it != behaviors.rend(); ++it) {
        auto *behavior = static_cast<CKBehavior *>(context->GetObject(*it));
        // An id in the copied list may no longer have an object.
        if (!behavior)
            continue;
        // The index counts from zero, so the behavior needs at least 17 local parameters; one with
        // fewer is left as it is.
        if (IsParticleSystem(behavior->Name()) && behavior->GetLocalParameterCount() > kParticleSwitchIndex) {
            const int on = 1;
            behavior->SetLocalParameterValue(kParticleSwitchIndex, &on, sizeof on);
        }
        if (behavior->Name() == "ObjectParticleSystem") {
            // The cast gives null for a missing target or one that is not a 3D entity, and the
            // mesh step is then skipped.
            auto *target = dynamic_cast<CK3dEntity *>(behavior->GetTarget());
            if (CKMesh *mesh = target ? target->GetCurrentMesh() : nullptr)
                mesh->Show(CKHIDE);
        }
    }
}

void DestroyUselessObjectAnimations(const CKBehaviorContext &behaviorContext) {
    DestroyUselessObjectAnimations(behaviorContext.Context);
}

void DestroyUselessObjectAnimations(CKContext *context) {
    if (!context)
        return;
    // Must be complete before anything is destroyed, since a track missing from this set counts as
    // unused. With no keyed animation in the context the set stays empty, and every object
    // animation is up for destruction.
    std::unordered_set<CK_ID> listed;
    for (CK_ID id : ObjectsOfClass(context, CKCID_KEYEDANIMATION))
        if (auto *keyed = static_cast<CKKeyedAnimation *>(context->GetObject(id)))
            for (int i = 0; i < keyed->GetAnimationCount(); ++i)
                if (CKObjectAnimation *track = keyed->GetAnimation(i))
                    listed.insert(track->GetID());
    int destroyed = 0;
    const std::vector<CK_ID> tracks = ObjectsOfClass(context, CKCID_OBJECTANIMATION);
    // Only successful destructions are counted, so the logged number can be lower than the number
    // of unlisted tracks.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        if (!listed.contains(*it) && context->DestroyObject(*it) == CK_OK)
            ++destroyed;
    if (destroyed > 0)
        DebugLog("Warning: Destroyed %i useless object animation in this CMO\n", destroyed);
}
