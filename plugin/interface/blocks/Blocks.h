#pragma once
// Declaration functions of the interface's building blocks.

#include "plugin/framework/core/BlockAuthor.h"

#include "engine/CKTypes.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehavior2dPickV2Decl();
CKObjectDeclaration *FillBehaviorCatchRightClickDecl();
CKObjectDeclaration *FillBehaviorPushButtonV2Decl();
CKObjectDeclaration *FillBehaviorFadeScreenDecl();
CKObjectDeclaration *FillBehaviorActivateObjectInHandDecl();
CKObjectDeclaration *FillBehaviorShowDocumentCloseupDecl();
CKObjectDeclaration *FillBehaviorShowCloseUpBackButtonDecl();
CKObjectDeclaration *FillBehaviorSetCloseUpZoomParamsDecl();
CKObjectDeclaration *FillBehaviorSetActiveCameraV2Decl();
CKObjectDeclaration *FillBehaviorSetFOVforPanDecl();
CKObjectDeclaration *FillBehaviorSetPanOffsetDecl();
CKObjectDeclaration *FillBehaviorSetPanTargetDecl();
CKObjectDeclaration *FillBehaviorTestPanDecl();

// The 2D entity under the game's cursor after the last frame, as the push
// buttons found it; 0 for none.
extern CK_ID g_PushButtonPickedEntity;
