/*
 * Gathers the functions that describe the character blocks to the engine, so that code registering
 * them needs no other header of theirs. Each returns a declaration object that carries a block's
 * name, identifier and creation function; the engine reaches the prototype through that function,
 * and the behavior through the prototype. A block added to the characters needs its function
 * listed here as well as defined.
 */
#pragma once
// Declaration functions of the characters' building blocks.

#include "plugin/core/BlockAuthor.h"

// A forward declaration is enough, since the functions below only return pointers to it.
class CKObjectDeclaration;

// The names follow one pattern, FillBehavior, the block's name, then Decl. The source that defines
// such a function includes this header too, so a return type that differs from the one here fails
// to compile.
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
// This block and ActivateOrientOnFloor are twins: the same pins and the same flag with its FALSE
// default, each ending in a different call to the floor manager.
CKObjectDeclaration *FillBehaviorActivateKeepOnFloorDecl();
CKObjectDeclaration *FillBehaviorUnmaskPFNodesDecl();
CKObjectDeclaration *FillBehaviorActiveFootPrintDecl();
CKObjectDeclaration *FillBehaviorSetFootPrintUVsDecl();
CKObjectDeclaration *FillBehaviorSetFootPrintSlotDecl();
CKObjectDeclaration *FillBehaviorActivateOrientOnFloorDecl();
CKObjectDeclaration *FillBehaviorMarkSystemV2Decl();
CKObjectDeclaration *FillBehaviorSetSplashPrintSettingsDecl();
// V3 works on a plain engine character and needs no registry entry, because it plays no animation
// itself.
CKObjectDeclaration *FillBehaviorCharacterCurveFollowV3Decl();
// V4 plays the start, loop and stop animations through the registered character, so an
// unregistered target is refused with an owner error.
CKObjectDeclaration *FillBehaviorCharacterCurveFollowV4Decl();
CKObjectDeclaration *FillBehaviorGetOrrunStateDecl();
CKObjectDeclaration *FillBehaviorOrrunSitDecl();
CKObjectDeclaration *FillBehaviorOrrunStandUpDecl();
CKObjectDeclaration *FillBehaviorOrrunLieDownDecl();
CKObjectDeclaration *FillBehaviorOrrunCutsceneModeDecl();
CKObjectDeclaration *FillBehaviorOrrunIsPathFindingDecl();
CKObjectDeclaration *FillBehaviorOrrunStopPathFindingDecl();
// Unlike its neighbours this one works on a curve point and a reference given as parameters, so it
// is declared compatible with plain objects, not characters.
CKObjectDeclaration *FillBehaviorAlignCurvePointWithRefDecl();
CKObjectDeclaration *FillBehaviorOrrunSetDeboutSettingsDecl();
CKObjectDeclaration *FillBehaviorOrrunSetAssisSettingsDecl();
CKObjectDeclaration *FillBehaviorOrrunSetCoucherSettingsDecl();
CKObjectDeclaration *FillBehaviorOrrunSetStateChangeDelaysDecl();
CKObjectDeclaration *FillBehaviorOrrunSetPathfindingSettingsDecl();
CKObjectDeclaration *FillBehaviorOrrunSetFacialAnimsSettingsDecl();

// The heroine's blocks and the spoken line's.
CKObjectDeclaration *FillBehaviorPlayLineDecl();
CKObjectDeclaration *FillBehaviorSetNirelPositionDecl();
CKObjectDeclaration *FillBehaviorStaircaseClimbDecl();
CKObjectDeclaration *FillBehaviorSetNirelStateDecl();
CKObjectDeclaration *FillBehaviorLadderClimbDecl();
CKObjectDeclaration *FillBehaviorCutSceneModeDecl();
CKObjectDeclaration *FillBehaviorSetNirelPosAndOrientDecl();
CKObjectDeclaration *FillBehaviorNirelReceiveCallDecl();
CKObjectDeclaration *FillBehaviorNirelSendCallDecl();
CKObjectDeclaration *FillBehaviorNirelEndCallDecl();
CKObjectDeclaration *FillBehaviorIsInCutSceneModeDecl();
CKObjectDeclaration *FillBehaviorNirelStopDecl();
CKObjectDeclaration *FillBehaviorSetDetectFOVDecl();
CKObjectDeclaration *FillBehaviorSetNirelParamsDecl();
CKObjectDeclaration *FillBehaviorSnapPositionDecl();
CKObjectDeclaration *FillBehaviorNirelGetCollisionGroupDecl();
CKObjectDeclaration *FillBehaviorIsNirelBusyDecl();
// The lines the PlayLine blocks still hold go.
void ResetPlayLineLines();
