#pragma once
// Declaration functions of the plug-in's building blocks, and what their
// declarations share.

#include "engine/CKTypes.h"

class CKObjectDeclaration;

// The author of nearly every block.
inline constexpr CKGUID kMorvaneAuthorGuid{0x56495254, 0x4f4f4c53};

// The behaviour function of blocks that do nothing when run.
int DoNothingReturnZero();

CKObjectDeclaration *FillBehaviorMorvane2BootDecl();
CKObjectDeclaration *FillBehaviorSoundPlayerDecl();
CKObjectDeclaration *FillBehaviorSetMusicTrackDecl();
CKObjectDeclaration *FillBehaviorGetSoundInfoDecl();
CKObjectDeclaration *FillBehaviorRemoveMP3BlankDecl();
CKObjectDeclaration *FillBehaviorPreloadSoundDecl();
