#pragma once
// Declaration functions of the authoring tools' building blocks.

class CKObjectDeclaration;
class CKContext;

CKObjectDeclaration *FillBehaviorDebugCleanerDecl();
CKObjectDeclaration *FillBehaviorObjectRenamerDecl();
CKObjectDeclaration *FillBehaviorUnusedFileDetectorDecl();
CKObjectDeclaration *FillBehaviorZ_BatchExportCMODecl();

// Gives background textures (by name) and every sprite system caching 2.
void SetBackgroundBitmapCaching(CKContext *context);
