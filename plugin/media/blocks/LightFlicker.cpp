// "LightFlicker": a light whose range-driven attenuation and a group of light
// masks whose brightness wander together between random targets.

#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/media/blocks/Blocks.h"
#include "shared/DebugLog.h"
#include "shared/GameOptions.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKLevel.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/CKParameter.h"

namespace {

// Runs every frame between "Start" and "Stop", moving a light's quadratic attenuation and the
// masks' emissive colour in straight lines from one random target to the next. The running state
// lives in the block's local parameters: it is loaded at the top of a run, advanced by the frame
// time and stored again. When a stretch has run its time, NextTargets picks the length and goal of
// the next one. The light and the group are each optional, and one works without the other.
constexpr CKGUID kLightFlickerGuid{0x5e453262, 0x77ae36c8};

enum Input { kStart, kStop };
enum Output { kOnStart, kOnStop };
enum Parameter { kMinRange, kMaxRange, kMasks, kMinAlpha, kMaxAlpha, kDelay, kVariance };
// The order must match the list of local parameter names in the prototype. kLocalCount comes last
// so that it gives the size of State.
enum Local { kProgression, kEndTime, kLastAtten, kTargetAtten, kLastAlpha, kTargetAlpha, kLocalCount };

float Read(const CKBehavior *behavior, int index, float unreadable) {
    float value = unreadable;
    if (behavior->GetInputParameterValue(index, &value) != CK_OK)
        value = unreadable;
    return value;
}

// An array indexed by Local, so that Load and Store can copy it in a loop. All locals are floats,
// the two times included.
struct State {
    float v[kLocalCount] = {};
};

State Load(const CKBehavior *behavior) {
    State s;
    for (int i = 0; i < kLocalCount; ++i)
        behavior->GetLocalParameterValue(i, &s.v[i]);
    return s;
}

void Store(CKBehavior *behavior, const State &s) {
    for (int i = 0; i < kLocalCount; ++i)
        behavior->SetLocalParameterValue(i, &s.v[i], sizeof(float));
}

// A new stretch: its length and, with one random draw, the next targets.
void NextTargets(const CKBehavior *behavior, State &s, bool hasLight) {
    // With a delay of 200 and a variance of 50 the stretch lasts between 150 and 250. A variance
    // larger than the delay can give a negative length, which the caller treats as a stretch
    // already at its end.
    s.v[kEndTime] = RandomFloat(-1.0f, 1.0f) * Read(behavior, kVariance, 0.0f) + Read(behavior, kDelay, 0.0f);
    // The one draw places both targets, which keeps light and masks in step. With r = 0.5, a range
    // of 1 to 3 gives 2 and an alpha of 0.2 to 0.6 gives 0.4.
    const float r = RandomFloat(0.0f, 1.0f);
    if (hasLight) {
        const float low = Read(behavior, kMinRange, 0.0f), high = Read(behavior, kMaxRange, 1.0f);
        // The old target becomes the new starting point, so the value does not jump between
        // stretches. This has to happen before the target is overwritten.
        s.v[kLastAtten] = s.v[kTargetAtten];
        // The range parameters serve directly as attenuation factors, so a larger value makes the
        // light fade faster with distance.
        s.v[kTargetAtten] = low + (high - low) * r;
    }
    const float low = Read(behavior, kMinAlpha, 0.0f), high = Read(behavior, kMaxAlpha, 1.0f);
    s.v[kLastAlpha] = s.v[kTargetAlpha];
    s.v[kTargetAlpha] = low + (high - low) * r;
}

void LightMasks(const CKGroup *group, float v) {
    const bool lowDetail = g_GameOptions.GetDetailLevel() == 0;
    for (int i = 0; i < group->GetObjectCount(); ++i) {
        CKBeObject *member = group->GetObject(i);
        auto *entity = CKCast<CK3dEntity>(member, CKCID_3DENTITY);
        // Groups may hold objects of other kinds; these are reported and passed over, and the rest
        // of the group is still handled.
        if (!entity) {
            Assert("LightFlicker: Warning! Crappy object '%s' detected in the group '%s'",
                   member ? member->GetName() : "", group->GetName());
            continue;
        }
        if (lowDetail) {
            entity->Show(CKHIDE);
            continue;
        }
        for (int m = 0; m < entity->GetMeshCount(); ++m) {
            CKMesh *mesh = entity->GetMesh(m);
            if (!mesh)
                continue;
            // An emissive colour shows only on a lit mesh; a prelit one would be drawn from its
            // vertex colours instead.
            mesh->SetLitMode(VX_LITMESH);
            // The colour is set on the material itself, so whatever else shares the material
            // changes with it.
            for (int k = 0; k < mesh->GetMaterialCount(); ++k)
                if (CKMaterial *material = mesh->GetMaterial(k))
                    material->SetEmissive(VxColor(v, v, v, 1.0f));
        }
    }
}

} // namespace

int LightFlickerBehavior(const CKBehaviorContext &behaviorContext);
CKERROR CreateLightFlickerProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorLightFlickerDecl() {
    return MorvaneBlockDeclaration("LightFlicker",
                                   "Makes a light and a specified group of dynamic masks flick",
                                   kLightFlickerGuid, "Morvane/FX", CKCID_LIGHT, CreateLightFlickerProto);
}

CKERROR CreateLightFlickerProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("LightFlicker");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    proto->DeclareOutput("On Start");
    proto->DeclareOutput("On Stop");
    proto->DeclareInParameter("Minimum Light Range", CKPGUID_FLOAT);
    proto->DeclareInParameter("Maximum Light Range", CKPGUID_FLOAT);
    proto->DeclareInParameter("Masks Group", CKPGUID_GROUP);
    proto->DeclareInParameter("Minimum Alpha for Masks", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Maximum Alpha for Masks", CKPGUID_PERCENTAGE);
    proto->DeclareInParameter("Delay between intensity changes", CKPGUID_TIME);
    proto->DeclareInParameter("Delay variance", CKPGUID_TIME);
    for (const char *name : {"TimeProgression", "TimeEndFade", "LastLightQuadAtten", "TargetLightQuadAtten",
                             "LastMaskAlpha", "TargetMaskAlpha"})
        proto->DeclareLocalParameter(name, CKPGUID_FLOAT);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(LightFlickerBehavior);
    *prototype = proto;
    return CK_OK;
}

int LightFlickerBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    State s = Load(behavior);
    if (behavior->IsInputActive(kStart)) {
        behavior->ActivateInput(kStart, false);
        behavior->ActivateOutput(kOnStart);
        // A zeroed state has an end time of 0, so the test below draws the first targets in this
        // same run, and both values set out from 0.
        s = State{};
    }
    // Checked after "Start", so when both arrive together both outputs fire and the block stops.
    // The early return skips Store, and light and masks keep their last values.
    if (behavior->IsInputActive(kStop)) {
        behavior->ActivateInput(kStop, false);
        behavior->ActivateOutput(kOnStop);
        return CKBR_OK;
    }
    auto *light = CKCast<CKLight>(behavior->GetTarget(), CKCID_LIGHT);
    s.v[kProgression] += behaviorContext.DeltaTime;
    // With >= a stretch of zero length also ends at once, giving new targets every frame. Time
    // beyond the end is dropped, not carried into the next stretch.
    if (s.v[kProgression] >= s.v[kEndTime]) {
        s.v[kProgression] = 0.0f;
        NextTargets(behavior, s, light != nullptr);
    }
    Store(behavior, s);
    // A stretch of no length (delay and variance 0) is always at its end.
    const float f = s.v[kEndTime] > 0.0f ? s.v[kProgression] / s.v[kEndTime] : 1.0f;
    if (light)
        light->SetQuadraticAttenuation(s.v[kLastAtten] + f * (s.v[kTargetAtten] - s.v[kLastAtten]));
    const auto *group = CKCast<CKGroup>(behavior->GetInputParameterObject(kMasks), CKCID_GROUP);
    if (!group)
        return CKBR_ACTIVATENEXTFRAME;
    // Brightness is the inverse of alpha: halfway from 0.2 to 0.6 the alpha is 0.4 and the
    // emissive level 0.6.
    LightMasks(group, 1.0f - (s.v[kLastAlpha] + f * (s.v[kTargetAlpha] - s.v[kLastAlpha])));
    return CKBR_ACTIVATENEXTFRAME;
}
