#pragma once
// Engine chores that every part of the plug-in shares: textures and animations
// around composition loading and saving, attributes, orientations, and the
// game's random numbers.

#include <string_view>

class CKContext;
class CK3dEntity;
class CKBehavior;
class CKParameter;
class VxVector;

// Gives the textures of the named group their video format: 32-bit, or ARGB
// 4444 on a 16-bit display whose driver offers no 32-bit textures.
void SetAlphaTexturesVideoFormat(std::string_view groupName);
// The render driver takes no texture wider or higher than 256 pixels.
bool IsTextureSizeLimited();
// Destroys the keyed animations that characters loaded from files (tagged with
// application data 1), so that they are not saved into a composition.
void DestroyLoadedAnimations(CKContext *context);
// Gives every holder of the attribute named oldName the new type, then drops the old type.
void MigrateAttribute(const char *oldName, int newType);
// Removes and sets the attribute again on every holder, so that its callback runs anew.
void ReapplyAttribute(int type);
CKParameter *GetLocalParameterByName(CKBehavior *behavior, const char *name);

// Turns one axis of the entity toward a direction, blended from where it points
// by factor (0..1). mode: 1/2 the X axis toward +/- direction, 3/4 the Y axis,
// 5/6 the Z axis. The reference fixes the rotation about that axis (its x and z
// count half; an x above 3 means "the entity's own up, or forward for Y"); roll
// then turns about the axis, in radians.
void OrientEntityAxisToward(CK3dEntity *entity, const VxVector &direction, int mode, float roll,
                            const VxVector &reference, float factor, bool keepChildren, bool leaveScale);
// Euler angles in degrees, relative to the entity's parent; children stay, the scale stays.
void SetOrientationFromEulerDegrees(CK3dEntity *entity, float x, float y, float z);

// A number between min and max, both ends included, from the game's generator.
float RandomFloat(float min, float max);
