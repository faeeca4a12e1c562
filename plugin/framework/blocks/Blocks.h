#pragma once
// Declaration functions of the plug-in's building blocks, and what their
// declarations share.

#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/core/BlockAuthor.h"
#include "plugin/interface/blocks/Blocks.h"
#include "plugin/media/blocks/Blocks.h"

class CKObjectDeclaration;

// The behaviour function of blocks that do nothing when run.
int DoNothingReturnZero();

CKObjectDeclaration *FillBehaviorMorvane2BootDecl();
CKObjectDeclaration *FillBehaviorGetGameStateDecl();
CKObjectDeclaration *FillBehaviorSetGameStateDecl();
CKObjectDeclaration *FillBehaviorGetItemStateDecl();
CKObjectDeclaration *FillBehaviorGetSceneStateDecl();
CKObjectDeclaration *FillBehaviorHasVisitedSceneDecl();
CKObjectDeclaration *FillBehaviorIsConceptActiveDecl();
CKObjectDeclaration *FillBehaviorSetConceptActivityDecl();
CKObjectDeclaration *FillBehaviorSetItemStateDecl();
CKObjectDeclaration *FillBehaviorSetSceneStateDecl();
CKObjectDeclaration *FillBehaviorSetConceptSpokenDecl();
CKObjectDeclaration *FillBehaviorHasTalkedToAboutDecl();
CKObjectDeclaration *FillBehaviorHasTalkedToDecl();
CKObjectDeclaration *FillBehaviorSetSceneVisitedDecl();
CKObjectDeclaration *FillBehaviorGetGameStringDecl();
CKObjectDeclaration *FillBehaviorTestGameStateDecl();
CKObjectDeclaration *FillBehaviorIfGameStatesEqualDecl();
CKObjectDeclaration *FillBehaviorSetCinematicPlayedDecl();
CKObjectDeclaration *FillBehaviorGetCinematicPlayedDecl();
CKObjectDeclaration *FillBehaviorSwitchItemStateDecl();
CKObjectDeclaration *FillBehaviorActivateSoundDebugDecl();
CKObjectDeclaration *FillBehaviorCheckGraphicOptionDecl();
CKObjectDeclaration *FillBehaviorIsInPlayerModeDecl();
CKObjectDeclaration *FillBehaviorIsItemInInventoryDecl();
CKObjectDeclaration *FillBehaviorIsKeyboardControlDecl();
CKObjectDeclaration *FillBehaviorIsSceneCloseUpDecl();
CKObjectDeclaration *FillBehaviorQuitGameDecl();
CKObjectDeclaration *FillBehaviorPlayBinkDecl();
CKObjectDeclaration *FillBehaviorDeselectCurrentItemDecl();
CKObjectDeclaration *FillBehaviorHasObjectInHandDecl();
CKObjectDeclaration *FillBehaviorNmoLoadDecl();
CKObjectDeclaration *FillBehaviorGotoSceneDecl();
CKObjectDeclaration *FillBehaviorSceneBootDecl();
CKObjectDeclaration *FillBehaviorMegaScriptActiverDecl();
CKObjectDeclaration *FillBehaviorMegaScriptManagerDecl();
CKObjectDeclaration *FillBehaviorMaskMapperDecl();
CKObjectDeclaration *FillBehaviorMaskPFNodesDecl();

// Compares a game state's value with a reference by operator 1 to 6 (equal,
// not equal, less, less or equal, greater, greater or equal); any other
// operator is reported and never true.
bool TestGameState(int value, int comparison, int reference);
