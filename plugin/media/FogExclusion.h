#pragma once
// Render objects that the scene fog must not touch carry the attribute
// "ExcludeFromFog2".

class CKBeObject;

// Runs when the attribute is set on or removed from an object.
void ExcludeFromFog2AttributeCallback(int type, bool set, CKBeObject *object, void *argument);
