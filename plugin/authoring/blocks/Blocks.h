#pragma once
// Declaration functions of the authoring tools' building blocks.

class CKObjectDeclaration;
class CKContext;

CKObjectDeclaration *FillBehaviorDebugCleanerDecl();
CKObjectDeclaration *FillBehaviorObjectRenamerDecl();
CKObjectDeclaration *FillBehaviorUnusedFileDetectorDecl();
CKObjectDeclaration *FillBehaviorZ_BatchExportCMODecl();
CKObjectDeclaration *FillBehaviorSceneCleanerDecl();
CKObjectDeclaration *FillBehaviorCharacterCleanerDecl();
CKObjectDeclaration *FillBehaviorMergeNormalsDecl();
CKObjectDeclaration *FillBehaviorZ_AnimationCleanerDecl();
CKObjectDeclaration *FillBehaviorObjectCleanerDecl();
CKObjectDeclaration *FillBehaviorParamReplacerDecl();
CKObjectDeclaration *FillBehaviorBinkAnimBlocTesterDecl();
CKObjectDeclaration *FillBehaviorShapeTesterDecl();
CKObjectDeclaration *FillBehaviorWarperRemoverDecl();
CKObjectDeclaration *FillBehaviorStareAtDecl();

// Gives background textures (by name) and every sprite system caching 2.
void SetBackgroundBitmapCaching(CKContext *context);
