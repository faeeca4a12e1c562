/*
 * Helpers that work on engine objects through the cached globals or through objects passed in.
 * Those that walk objects do so by id or by group and skip entries that do not resolve to the
 * class they need. Missing contexts, managers and entities make them return early with nothing
 * changed. The orientation code builds a full set of three axes from one direction and a reference
 * before it touches the entity.
 */
#include "plugin/core/EngineUtilities.h"

#include "plugin/core/Angles.h"
#include "plugin/core/Globals.h"

#include "engine/CK3dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKAttributeManager.h"
#include "engine/CKBehavior.h"
#include "engine/CKParameter.h"
#include "engine/CKRenderManager.h"
#include "engine/CKTexture.h"
#include "engine/VxPixelFormat.h"
#include "os/Random.h"
#include "shared/GameOptions.h"

#include <algorithm>
#include <vector>

float RandomFloat(float min, float max) {
    // The draw is scaled to 0..1 and then stretched over the range: 0.25 between 2 and 6 gives 3.
    const float r = static_cast<float>(os::Rand()) / static_cast<float>(os::kRandMax);
    return min + r * (max - min);
}

namespace {

// The render driver the player render context draws with.
const VxDriverDesc *CurrentRenderDriver() {
    // Null comes back when the context, the manager or the driver is missing, so callers have to
    // test the result.
    CKRenderManager *renderManager = g_NemoContext ? g_NemoContext->GetRenderManager() : nullptr;
    return renderManager ? renderManager->GetRenderDriverDescription(renderManager->GetCurrentDriver())
                         : nullptr;
}

} // namespace

void SetAlphaTexturesVideoFormat(std::string_view groupName) {
    if (!g_NemoContext)
        return;
    auto *group =
        CKCast<CKGroup>(g_NemoContext->GetObjectByNameAndClass(groupName, CKCID_GROUP), CKCID_GROUP);
    if (!group)
        return;
    int format = kVideoFormatArgb8888;
    if (g_GameOptions.GetBitDepth() == 16) {
        // Only a 16-bit display asks the driver. An unknown driver counts as one without 32-bit
        // textures and leads to ARGB 4444.
        const VxDriverDesc *driver = CurrentRenderDriver();
        const bool has32Bits =
            driver && std::find(driver->textureFormats.begin(), driver->textureFormats.end(),
                                kVideoFormatArgb8888) != driver->textureFormats.end();
        if (!has32Bits)
            format = kVideoFormatArgb4444;
    }
    for (int i = 0; i < group->GetObjectCount(); ++i)
        if (auto *texture = CKCast<CKTexture>(group->GetObject(i), CKCID_TEXTURE))
            texture->SetDesiredVideoFormat(format);
}

bool IsTextureSizeLimited() {
    const VxDriverDesc *driver = CurrentRenderDriver();
    // One side at 256 or less is enough; an unknown driver counts as not limited.
    return driver && (driver->maxTextureWidth <= 256 || driver->maxTextureHeight <= 256);
}

void DestroyLoadedAnimations(CKContext *context) {
    if (!context)
        return;
    const std::vector<CK_ID> &animations = context->GetObjectsListByClassID(CKCID_KEYEDANIMATION);
    // The ids are gathered first because destroying objects changes the context's list, which is
    // held here by reference. Walking it backwards also destroys them in reverse order.
    std::vector<CK_ID> tagged;
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        CKObject *animation = context->GetObject(*it);
        if (animation && animation->GetAppData() == reinterpret_cast<void *>(1))
            tagged.push_back(*it);
    }
    for (CK_ID id : tagged) {
        // Looked up again by id, since an earlier destruction in this loop may have taken this
        // object along.
        if (CKObject *animation = context->GetObject(id)) {
            animation->SetAppData(nullptr);
            context->DestroyObject(animation);
        }
    }
}

void MigrateAttribute(const char *oldName, int newType) {
    CKAttributeManager *attributes = g_AttributeManager;
    if (!attributes || !g_NemoContext)
        return;
    const CKAttributeType oldType = attributes->GetAttributeTypeByName(oldName);
    // A negative type means that the name is not registered, so a second call after a migration
    // does nothing.
    if (oldType < 0)
        return;
    const std::vector<CK_ID> holders = attributes->GetAttributeListPtr(oldType);
    for (CK_ID id : holders)
        if (auto *object = dynamic_cast<CKBeObject *>(g_NemoContext->GetObject(id)))
            object->SetAttribute(newType);
    // Comes last, because the holders can be found only through the old type.
    attributes->UnRegisterAttribute(oldType);
}

void ReapplyAttribute(int type) {
    CKAttributeManager *attributes = g_AttributeManager;
    if (!attributes || !g_NemoContext)
        return;
    // Removing the attribute changes the list of holders: walk a copy.
    const std::vector<CK_ID> holders = attributes->GetAttributeListPtr(type);
    for (CK_ID id : holders) {
        if (auto *object = dynamic_cast<CKBeObject *>(g_NemoContext->GetObject(id))) {
            object->RemoveAttribute(type);
            object->SetAttribute(type);
        }
    }
}

CKParameter *GetLocalParameterByName(CKBehavior *behavior, const char *name) {
    if (!behavior || !name)
        return nullptr;
    for (int i = 0; i < behavior->GetLocalParameterCount(); ++i) {
        CKParameter *parameter = behavior->GetLocalParameter(i);
        // The first parameter with exactly this name wins; without a match the result is null.
        if (parameter && parameter->Name() == name)
            return parameter;
    }
    return nullptr;
}

void OrientEntityAxisToward(CK3dEntity *entity, const VxVector &direction, int mode, float roll,
                            const VxVector &reference, float factor, bool keepChildren, bool leaveScale) {
    if (!entity || mode < 1 || mode > 6)
        return;
    enum Axis { kX, kY, kZ };
    // Pairs of modes share an axis and the even one reverses the direction: mode 4 gives (4 - 1) /
    // 2 = 1, the Y axis, turned toward -direction.
    const Axis axis = static_cast<Axis>((mode - 1) / 2);

    VxVector scale;
    if (!leaveScale)
        entity->GetScale(&scale, true);
    VxVector dir = mode % 2 == 0 ? -direction : direction;
    VxVector ref(reference.x * 0.5f, reference.y, reference.z * 0.5f);

    VxVector currentDir;
    VxVector currentUp;
    VxVector currentRight;
    entity->GetOrientation(&currentDir, &currentUp, &currentRight);
    // A reference with x above 3 is a marker: take the entity's own axis.
    if (ref.x > 1.5f)
        ref = axis == kY ? currentDir : currentUp;
    const VxVector current = axis == kX ? currentRight : (axis == kY ? currentUp : currentDir);
    const VxVector delta = dir - current;
    // A factor of 0.25 goes a quarter of the way. The Z axis skips the blend once the squared
    // difference is 0.002 or less and takes the direction itself, so repeated calls do reach it.
    if (axis != kZ || SquareMagnitude(delta) > 0.002f)
        dir = current + delta * factor;

    VxVector forward;
    VxVector up;
    VxVector right;
    const VxVector zero(0.0f, 0.0f, 0.0f);
    switch (axis) {
    case kX:
        forward = CrossProduct(dir, ref);
        // A zero product means that direction and reference are parallel or one is zero, so no
        // frame can be built. The entity has not been changed yet at this point.
        if (forward == zero)
            return;
        up = CrossProduct(forward, dir);
        right = dir;
        break;
    case kY:
        forward = CrossProduct(dir, ref);
        if (forward == zero)
            return;
        right = CrossProduct(dir, forward);
        up = dir;
        break;
    case kZ:
        right = CrossProduct(ref, dir);
        if (right == zero)
            return;
        up = CrossProduct(dir, right);
        forward = dir;
        break;
    }
    // Blended directions and cross products are not of unit length, which an orientation needs.
    forward.Normalize();
    up.Normalize();
    right.Normalize();
    entity->SetOrientation(&forward, &up, &right, nullptr, keepChildren);

    if (roll != 0.0f) {
        const VxVector ownAxis(axis == kX ? 1.0f : 0.0f, axis == kY ? 1.0f : 0.0f, axis == kZ ? 1.0f : 0.0f);
        // The axis is given in the entity's own frame, so the roll leaves the axis just aimed
        // where it points.
        entity->Rotate(&ownAxis, roll, entity, keepChildren);
    }
    if (!leaveScale)
        entity->SetScale(&scale, keepChildren, true);
}

void SetOrientationFromEulerDegrees(CK3dEntity *entity, float x, float y, float z) {
    if (!entity)
        return;
    VxQuaternion rotation;
    // The quaternion takes radians: 90 degrees go in as about 1.5708.
    rotation.FromEulerAngles(DegreesToRadians(x), DegreesToRadians(y), DegreesToRadians(z));
    entity->SetQuaternion(&rotation, entity->GetParent(), true, true);
}
