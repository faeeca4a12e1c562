#pragma once
// Declaration functions of the characters' building blocks.

#include "plugin/framework/core/BlockAuthor.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehaviorWaitAnimationStopDecl();
CKObjectDeclaration *FillBehaviorPersoManagerDecl();
CKObjectDeclaration *FillBehaviorPlayAnimationDecl();
CKObjectDeclaration *FillBehaviorSetIdleAnimationDecl();
CKObjectDeclaration *FillBehaviorHasAnimationPassedFrameDecl();
CKObjectDeclaration *FillBehaviorSetPersoActiveDecl();
CKObjectDeclaration *FillBehaviorFadeObjectDecl();
CKObjectDeclaration *FillBehaviorSetLookAtCustomPosDecl();
CKObjectDeclaration *FillBehaviorRandomLookAtDecl();
CKObjectDeclaration *FillBehaviorPersoOrientDecl();
CKObjectDeclaration *FillBehaviorSetDefaultFloorTypeDecl();
CKObjectDeclaration *FillBehaviorGetCurrentMeshOnPersoDecl();
CKObjectDeclaration *FillBehaviorSetHeadControlDecl();
CKObjectDeclaration *FillBehaviorPreloadAnimationDecl();
CKObjectDeclaration *FillBehaviorPickRandomAnimationDecl();
CKObjectDeclaration *FillBehaviorSetForceLQShadowDecl();
CKObjectDeclaration *FillBehaviorSetPathfindAnimationsDecl();
CKObjectDeclaration *FillBehaviorPathfindToPositionDecl();
CKObjectDeclaration *FillBehaviorPlaySimpleAnimationDecl();
CKObjectDeclaration *FillBehaviorSetPersoRotationLayerDecl();
CKObjectDeclaration *FillBehaviorSetPersoBlinkStateDecl();
CKObjectDeclaration *FillBehaviorGetCurrentAnimationDecl();
CKObjectDeclaration *FillBehaviorForceCharacterUpdateDecl();
CKObjectDeclaration *FillBehaviorForceAnimationFrameDecl();
CKObjectDeclaration *FillBehaviorActivateAnimationDebugDecl();
CKObjectDeclaration *FillBehaviorActivateKeepOnFloorDecl();
CKObjectDeclaration *FillBehaviorUnmaskPFNodesDecl();
CKObjectDeclaration *FillBehaviorActiveFootPrintDecl();
CKObjectDeclaration *FillBehaviorSetFootPrintUVsDecl();
CKObjectDeclaration *FillBehaviorSetFootPrintSlotDecl();
CKObjectDeclaration *FillBehaviorActivateOrientOnFloorDecl();
CKObjectDeclaration *FillBehaviorMarkSystemV2Decl();
CKObjectDeclaration *FillBehaviorSetSplashPrintSettingsDecl();
