#pragma once
// A small engine character for the character tests: a reference part "Pere"
// turned a quarter about Y (its +X is the character's forward, -Z), a head,
// and animations keyed on "Pere" with a travel along the forward axis and a
// yaw, made to measure by each test.

#include "plugin/characters/Perso.h"
#include "plugin/core/Globals.h"
#include "support/Capture.h"
#include "support/PluginGlobals.h"

#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKTimeManager.h"

#include <gtest/gtest.h>

#include <numbers>

namespace perso_testing {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kFrameMs = 33.0f;

class PersoFixture : public testing::Test {
protected:
    void SetUp() override {
        g_NemoContext = &context;
        context.GetTimeManager()->SetLastDeltaTime(kFrameMs);
        character = static_cast<CKCharacter *>(context.CreateObject(CKCID_CHARACTER, "Walker"));
        pere = Part("Pere");
        character->SetRootBodyPart(pere);
        const VxQuaternion yaw(VxVector::axisY(), kPi / 2.0f);
        pere->SetQuaternion(&yaw);
        head = Part("Bip01 Head");
        head->SetParent(pere, false);
    }

    CKBodyPart *Part(const char *name) {
        auto *part = static_cast<CKBodyPart *>(context.CreateObject(CKCID_BODYPART, name));
        character->AddBodyPart(part);
        return part;
    }

    // length frames at fps; the root travels `forward` units along the
    // character's forward axis and turns `turn` radians (positive: right).
    CKKeyedAnimation *Animation(const char *name, float length, float forward = 0.0f, float turn = 0.0f,
                                float fps = 15.0f) {
        auto *a = static_cast<CKKeyedAnimation *>(context.CreateObject(CKCID_KEYEDANIMATION, name));
        a->SetLength(length);
        a->LinkToFrameRate(true, fps);
        auto *root = static_cast<CKObjectAnimation *>(context.CreateObject(CKCID_OBJECTANIMATION));
        root->SetEntity(pere);
        root->AddPositionKey(0.0f, VxVector(0.0f, 1.0f, 0.0f));
        root->AddPositionKey(length, VxVector(0.0f, 1.0f, -forward));
        root->AddRotationKey(0.0f, VxQuaternion(VxVector::axisY(), kPi / 2.0f));
        root->AddRotationKey(length / 2.0f, VxQuaternion(VxVector::axisY(), kPi / 2.0f + turn / 2.0f));
        root->AddRotationKey(length, VxQuaternion(VxVector::axisY(), kPi / 2.0f + turn));
        a->AddAnimation(root);
        character->AddAnimation(a);
        return a;
    }

    // One frame as the registry runs it.
    void Step(CPerso &perso) {
        perso.AdvanceAnimation();
        perso.Process();
    }

    VxVector Position() const {
        VxVector p;
        character->GetPosition(&p);
        return p;
    }

    testing_support::DebugCapture debugger;
    CKContext context;
    CKCharacter *character = nullptr;
    CKBodyPart *pere = nullptr;
    CKBodyPart *head = nullptr;
    testing_support::PluginGlobalsGuard globals;
};

} // namespace perso_testing
