#pragma once
// Declaration functions of the media's building blocks.

#include "plugin/core/BlockAuthor.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehaviorSoundPlayerDecl();
CKObjectDeclaration *FillBehaviorSetMusicTrackDecl();
CKObjectDeclaration *FillBehaviorGetSoundInfoDecl();
CKObjectDeclaration *FillBehaviorRemoveMP3BlankDecl();
CKObjectDeclaration *FillBehaviorPreloadSoundDecl();
CKObjectDeclaration *FillBehaviorScreenMappingV2Decl();

class CKRenderContext;
class CKRenderObject;
// The render callback that draws an object screen-mapped (ScreenMappingV2's,
// also installed by MaskMapper): its argument is the behaviour whose input
// parameters 0 and 1 hold the texture's place in pan pixels.
bool ScreenMapInternal(CKRenderContext *renderContext, CKRenderObject *object, void *argument);

CKObjectDeclaration *FillBehaviorBinToDecimalDecl();
CKObjectDeclaration *FillBehaviorDecToBinaryDecl();
CKObjectDeclaration *FillBehaviorCheckForMessageV2Decl();
CKObjectDeclaration *FillBehaviorMessageRepeaterDecl();
CKObjectDeclaration *FillBehaviorRandomDelayerDecl();
CKObjectDeclaration *FillBehaviorRebootObjectDecl();
CKObjectDeclaration *FillBehaviorSetSceneRandomDecl();
CKObjectDeclaration *FillBehaviorSetTimeFactorDecl();
CKObjectDeclaration *FillBehaviorIsInFOVDecl();
CKObjectDeclaration *FillBehaviorIsInFOV2dDecl();
CKObjectDeclaration *FillBehaviorSmoothAlignDecl();
CKObjectDeclaration *FillBehaviorSnapInFrontOfCamDecl();
CKObjectDeclaration *FillBehaviorExcludeFogRenderDecl();
CKObjectDeclaration *FillBehaviorExcludeFogRenderV2Decl();
CKObjectDeclaration *FillBehaviorStencilRenderDecl();
CKObjectDeclaration *FillBehaviorSetPickableDecl();
// StencilRender's callbacks: the object's pixels get stencil value 255.
bool StencilWritePreRender(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
bool StencilWritePostRender(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
CKObjectDeclaration *FillBehaviorSetLightPowerDecl();
CKObjectDeclaration *FillBehaviorSetUVDecl();
CKObjectDeclaration *FillBehaviorSetSpriteColorDecl();
CKObjectDeclaration *FillBehaviorLightFlickerDecl();
CKObjectDeclaration *FillBehaviorMultiMeshMorpherV2Decl();
CKObjectDeclaration *FillBehaviorObjectSliderV2Decl();
CKObjectDeclaration *FillBehaviorPlanarMappingV2Decl();
CKObjectDeclaration *FillBehaviorBinkAnimBlockDecl();
CKObjectDeclaration *FillBehaviorBinkWaterBlockDecl();
CKObjectDeclaration *FillBehaviorPlanarReflectionV2Decl();
// Planar Reflection V2's render callback on its mirror (argument: the block).
bool MirrorRenderCallback(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
CKObjectDeclaration *FillBehaviorRenderAfterSpriteDecl();
CKObjectDeclaration *FillBehaviorSetRenderLastDecl();
CKObjectDeclaration *FillBehaviorShadowCasterV2Decl();
// RenderAfterSprite's post-render callback on the sprite (argument: the block's id).
bool RenderTargetAfterSprite(CKRenderContext *renderContext, CKRenderObject *object, void *argument);
