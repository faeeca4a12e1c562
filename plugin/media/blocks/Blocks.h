#pragma once
// Declaration functions of the media's building blocks.

#include "plugin/framework/core/BlockAuthor.h"

class CKObjectDeclaration;

CKObjectDeclaration *FillBehaviorSoundPlayerDecl();
CKObjectDeclaration *FillBehaviorSetMusicTrackDecl();
CKObjectDeclaration *FillBehaviorGetSoundInfoDecl();
CKObjectDeclaration *FillBehaviorRemoveMP3BlankDecl();
CKObjectDeclaration *FillBehaviorPreloadSoundDecl();
