#pragma once
// Declaration functions of the interface's building blocks.

#include "plugin/core/BlockAuthor.h"

#include "engine/CKTypes.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehavior2dPickV2Decl();
CKObjectDeclaration *FillBehaviorCatchRightClickDecl();
CKObjectDeclaration *FillBehaviorCellphoneNotifierDecl();
CKObjectDeclaration *FillBehaviorCellphoneResetDecl();
CKObjectDeclaration *FillBehaviorStartDialogDecl();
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
CKObjectDeclaration *FillBehaviorFogInterfaceDecl();
CKObjectDeclaration *FillBehaviorWaitActivationDecl();
CKObjectDeclaration *FillBehaviorWaitActivationCloseUpDecl();
CKObjectDeclaration *FillBehaviorWaitActivationWarpDecl();

// The 2D entity under the game's cursor after the last frame, as the push
// buttons found it; 0 for none.
extern CK_ID g_PushButtonPickedEntity;

// The fog tuning panel's values, one set for the whole program: distances in
// tenths of a world unit, colour components 0 to 255.
struct FogPanelState {
    int start = 0;
    int end = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    int saveRequest = 0;
    // The scene whose fog is shown, taken on the block's first run.
    int scene = 0;
    bool started = false;
};
extern FogPanelState g_FogPanel;
