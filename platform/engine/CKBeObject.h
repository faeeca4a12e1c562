#pragma once
// Objects that can carry scripts and attributes and belong to groups and scenes.

#include "engine/CKObject.h"

#include <vector>

class CKBehavior;

class CKBeObject : public CKObject {
public:
    using CKObject::CKObject;
};

enum CK_OBJECT_SHOWOPTION { CKHIDE = 0, CKSHOW = 1, CKHIERARCHICALHIDE = 2 };

// Objects that are drawn: 2D and 3D entities.
class CKRenderObject : public CKBeObject {
public:
    explicit CKRenderObject(CKContext *context) : CKBeObject(context) {
        ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
    }

    virtual void Show(CK_OBJECT_SHOWOPTION show = CKSHOW) {
        if (show == CKSHOW)
            ModifyObjectFlags(CK_OBJECT_VISIBLE, 0);
        else
            ModifyObjectFlags(0, CK_OBJECT_VISIBLE);
    }
    virtual bool IsVisible() const { return (GetObjectFlags() & CK_OBJECT_VISIBLE) != 0; }
};
