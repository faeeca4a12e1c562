/*
 * Keeps the plug-in's building blocks in one compile-time table and supplies the engine with their
 * declarations and with the plug-in's info record. Registration walks the table from first row to
 * last, calls each row's declaration function and stores what it returns, so row order is
 * registration order. The same read-only table is offered as a span, so readers and registration
 * see the same rows. The info record is the one piece of state that changes: a single static
 * object, rewritten at each request. Its start and exit hooks do nothing, since setting up the
 * game is the boot routine's work.
 */
#include "plugin/framework/BlockRegistry.h"

#include "plugin/framework/blocks/Blocks.h"

#include "engine/CKAll.h"
#include "engine/CKPluginManager.h"

namespace {

// Compositions refer to blocks by GUID, but editors list them in this order and
// the engine stores them as they come: the order is part of the plug-in.
// A position without a declaration function holds a block not built yet.
constexpr BlockRegistration kBlocks[kBlockCount] = {
    {1, "ScreenMappingV2", FillBehaviorScreenMappingV2Decl},
    {2, "PlanarMappingV2", FillBehaviorPlanarMappingV2Decl},
    {3, "BinkAnimBlock", FillBehaviorBinkAnimBlockDecl},
    {4, "SetRenderLast", FillBehaviorSetRenderLastDecl},
    {5, "NmoLoad", FillBehaviorNmoLoadDecl},
    {6, "Morvane2 Boot", FillBehaviorMorvane2BootDecl},
    {7, "SetActiveCameraV2", FillBehaviorSetActiveCameraV2Decl},
    {8, "GotoScene", FillBehaviorGotoSceneDecl},
    {9, "SetFOVforPan", FillBehaviorSetFOVforPanDecl},
    {10, "PlayBink", FillBehaviorPlayBinkDecl},
    {11, "2dPickV2", FillBehavior2dPickV2Decl},
    {12, "SetPickable", FillBehaviorSetPickableDecl},
    {13, "WaitAnimationStop", FillBehaviorWaitAnimationStopDecl},
    {14, "CheckForMessageV2", FillBehaviorCheckForMessageV2Decl},
    {15, "MaskMapper", FillBehaviorMaskMapperDecl},
    {16, "GetGameState", FillBehaviorGetGameStateDecl},
    {17, "SetGameState", FillBehaviorSetGameStateDecl},
    {18, "StartDialog", FillBehaviorStartDialogDecl},
    {19, "GetItemState", FillBehaviorGetItemStateDecl},
    {20, "GetSceneState", FillBehaviorGetSceneStateDecl},
    {21, "HasVisitedScene", FillBehaviorHasVisitedSceneDecl},
    {22, "IsConceptActive", FillBehaviorIsConceptActiveDecl},
    {23, "IsSceneCloseUp", FillBehaviorIsSceneCloseUpDecl},
    {24, "SetConceptActivity", FillBehaviorSetConceptActivityDecl},
    {25, "SetItemState", FillBehaviorSetItemStateDecl},
    {26, "SetSceneState", FillBehaviorSetSceneStateDecl},
    {27, "SetConceptSpoken", FillBehaviorSetConceptSpokenDecl},
    {28, "HasTalkedToAbout", FillBehaviorHasTalkedToAboutDecl},
    {29, "HasTalkedTo", FillBehaviorHasTalkedToDecl},
    {30, "SceneBoot", FillBehaviorSceneBootDecl},
    {31, "SetSceneVisited", FillBehaviorSetSceneVisitedDecl},
    {32, "GetGameString", FillBehaviorGetGameStringDecl},
    {33, "PlayLine", FillBehaviorPlayLineDecl},
    {34, "QuitGame", FillBehaviorQuitGameDecl},
    {35, "TestGameState", FillBehaviorTestGameStateDecl},
    {36, "IfGameStatesEqual", FillBehaviorIfGameStatesEqualDecl},
    {37, "IsInFOV", FillBehaviorIsInFOVDecl},
    {38, "SoundPlayer", FillBehaviorSoundPlayerDecl},
    {39, "IsInFOV2d", FillBehaviorIsInFOV2dDecl},
    {40, "StareAt", FillBehaviorStareAtDecl},
    {41, "WaitActivation", FillBehaviorWaitActivationDecl},
    {42, "SetNirelPosition", FillBehaviorSetNirelPositionDecl},
    {43, "StaircaseClimb", FillBehaviorStaircaseClimbDecl},
    {44, "PersoManager", FillBehaviorPersoManagerDecl},
    {45, "SetNirelState", FillBehaviorSetNirelStateDecl},
    {46, "ShowDocumentCloseup", FillBehaviorShowDocumentCloseupDecl},
    {47, "LadderClimb", FillBehaviorLadderClimbDecl},
    {48, "MessageRepeater", FillBehaviorMessageRepeaterDecl},
    {49, "ShowCloseUpBackButton", FillBehaviorShowCloseUpBackButtonDecl},
    {50, "HasObjectInHand", FillBehaviorHasObjectInHandDecl},
    {51, "WaitActivationCloseUp", FillBehaviorWaitActivationCloseUpDecl},
    {52, "CutSceneMode", FillBehaviorCutSceneModeDecl},
    {53, "RebootObject", FillBehaviorRebootObjectDecl},
    {54, "PlayAnimation", FillBehaviorPlayAnimationDecl},
    {55, "SetIdleAnimation", FillBehaviorSetIdleAnimationDecl},
    {56, "HasAnimationPassedFrame", FillBehaviorHasAnimationPassedFrameDecl},
    {57, "DeselectCurrentItem", FillBehaviorDeselectCurrentItemDecl},
    {58, "SetSceneRandom", FillBehaviorSetSceneRandomDecl},
    {59, "WaitActivationWarp", FillBehaviorWaitActivationWarpDecl},
    {60, "SmoothAlign", FillBehaviorSmoothAlignDecl},
    {61, "CharacterCurveFollowV3", FillBehaviorCharacterCurveFollowV3Decl},
    {62, "SetPersoActive", FillBehaviorSetPersoActiveDecl},
    {63, "SetNirelPosAndOrient", FillBehaviorSetNirelPosAndOrientDecl},
    {64, "MegaScriptActiver", FillBehaviorMegaScriptActiverDecl},
    {65, "MegaScriptManager", FillBehaviorMegaScriptManagerDecl},
    {66, "CellphoneNotifier", FillBehaviorCellphoneNotifierDecl},
    {67, "NirelReceiveCall", FillBehaviorNirelReceiveCallDecl},
    {68, "NirelSendCall", FillBehaviorNirelSendCallDecl},
    {69, "NirelEndCall", FillBehaviorNirelEndCallDecl},
    {70, "SetPanOffset", FillBehaviorSetPanOffsetDecl},
    {71, "ActivateKeepOnFloor", FillBehaviorActivateKeepOnFloorDecl},
    {72, "SetLightPower", FillBehaviorSetLightPowerDecl},
    {73, "IsInCutSceneMode", FillBehaviorIsInCutSceneModeDecl},
    {74, "FadeObject", FillBehaviorFadeObjectDecl},
    {75, "SetMusicTrack", FillBehaviorSetMusicTrackDecl},
    {76, "SetLookAtCustomPos", FillBehaviorSetLookAtCustomPosDecl},
    {77, "RandomLookAt", FillBehaviorRandomLookAtDecl},
    {78, "MaskPFNodes", FillBehaviorMaskPFNodesDecl},
    {79, "UnmaskPFNodes", FillBehaviorUnmaskPFNodesDecl},
    {80, "NirelStop", FillBehaviorNirelStopDecl},
    {81, "PersoOrient", FillBehaviorPersoOrientDecl},
    {82, "FadeScreen", FillBehaviorFadeScreenDecl},
    {83, "SetDefaultFloorType", FillBehaviorSetDefaultFloorTypeDecl},
    {84, "GetCurrentMeshOnPerso", FillBehaviorGetCurrentMeshOnPersoDecl},
    {85, "SetHeadControl", FillBehaviorSetHeadControlDecl},
    {86, "GetSoundInfo", FillBehaviorGetSoundInfoDecl},
    {87, "CheckGraphicOption", FillBehaviorCheckGraphicOptionDecl},
    {88, "Z_BatchExportCMO", FillBehaviorZ_BatchExportCMODecl},
    {89, "SetDetectFOV", FillBehaviorSetDetectFOVDecl},
    {90, "SetNirelParams", FillBehaviorSetNirelParamsDecl},
    {91, "SetCloseUpZoomParams", FillBehaviorSetCloseUpZoomParamsDecl},
    {92, "Planar Reflection V2", FillBehaviorPlanarReflectionV2Decl},
    {93, "ExcludeFogRender", FillBehaviorExcludeFogRenderDecl},
    {94, "ShapeTester", FillBehaviorShapeTesterDecl},
    {95, "Multi Mesh Morpher V2", FillBehaviorMultiMeshMorpherV2Decl},
    {96, "Mark System V2", FillBehaviorMarkSystemV2Decl},
    {97, "ActiveFootPrint", FillBehaviorActiveFootPrintDecl},
    {98, "SetFootPrintUVs", FillBehaviorSetFootPrintUVsDecl},
    {99, "SetUV", FillBehaviorSetUVDecl},
    {100, "ParamReplacer", FillBehaviorParamReplacerDecl},
    {101, "ShadowCasterV2", FillBehaviorShadowCasterV2Decl},
    {102, "PreloadAnimation", FillBehaviorPreloadAnimationDecl},
    {103, "BinkWaterBlock", FillBehaviorBinkWaterBlockDecl},
    {104, "WarperRemover", FillBehaviorWarperRemoverDecl},
    {105, "StencilRender", FillBehaviorStencilRenderDecl},
    {106, "SnapPosition", FillBehaviorSnapPositionDecl},
    {107, "PickRandomAnimation", FillBehaviorPickRandomAnimationDecl},
    {108, "Random Delayer", FillBehaviorRandomDelayerDecl},
    {109, "SetForceLQShadow", FillBehaviorSetForceLQShadowDecl},
    {110, "SetPathfindAnimations", FillBehaviorSetPathfindAnimationsDecl},
    {111, "PathfindToPosition", FillBehaviorPathfindToPositionDecl},
    {112, "LightFlicker", FillBehaviorLightFlickerDecl},
    {113, "CharacterCurveFollowV4", FillBehaviorCharacterCurveFollowV4Decl},
    {114, "BinToDecimal", FillBehaviorBinToDecimalDecl},
    {115, "DecToBinary", FillBehaviorDecToBinaryDecl},
    {116, "GetOrrunState", FillBehaviorGetOrrunStateDecl},
    {117, "OrrunSit", FillBehaviorOrrunSitDecl},
    {118, "OrrunStandUp", FillBehaviorOrrunStandUpDecl},
    {119, "OrrunLieDown", FillBehaviorOrrunLieDownDecl},
    {120, "OrrunCutsceneMode", FillBehaviorOrrunCutsceneModeDecl},
    {121, "OrrunIsPathFinding", FillBehaviorOrrunIsPathFindingDecl},
    {122, "OrrunStopPathFinding", FillBehaviorOrrunStopPathFindingDecl},
    {123, "SetCinematicPlayed", FillBehaviorSetCinematicPlayedDecl},
    {124, "GetCinematicPlayed", FillBehaviorGetCinematicPlayedDecl},
    {125, "ActivateObjectInHand", FillBehaviorActivateObjectInHandDecl},
    {126, "CatchRightClick", FillBehaviorCatchRightClickDecl},
    {127, "SetSplashPrintSettings", FillBehaviorSetSplashPrintSettingsDecl},
    {128, "IsInPlayerMode", FillBehaviorIsInPlayerModeDecl},
    {129, "PushButtonV2", FillBehaviorPushButtonV2Decl},
    {130, "IsItemInInventory", FillBehaviorIsItemInInventoryDecl},
    {131, "SetPanTarget", FillBehaviorSetPanTargetDecl},
    {132, "Object Slider V2", FillBehaviorObjectSliderV2Decl},
    {133, "ExcludeFogRenderV2", FillBehaviorExcludeFogRenderV2Decl},
    {134, "NirelGetCollisionGroup", FillBehaviorNirelGetCollisionGroupDecl},
    {135, "PlaySimpleAnimation", FillBehaviorPlaySimpleAnimationDecl},
    {136, "SetFootPrintSlot", FillBehaviorSetFootPrintSlotDecl},
    {137, "CellphoneReset", FillBehaviorCellphoneResetDecl},
    {138, "AlignCurvePointWithRef", FillBehaviorAlignCurvePointWithRefDecl},
    {139, "SetSpriteColor", FillBehaviorSetSpriteColorDecl},
    {140, "TestPan", FillBehaviorTestPanDecl},
    {141, "OrrunSetDeboutSettings", FillBehaviorOrrunSetDeboutSettingsDecl},
    {142, "OrrunSetAssisSettings", FillBehaviorOrrunSetAssisSettingsDecl},
    {143, "OrrunSetCoucherSettings", FillBehaviorOrrunSetCoucherSettingsDecl},
    {144, "OrrunSetStateChangeDelays", FillBehaviorOrrunSetStateChangeDelaysDecl},
    {145, "OrrunSetPathfindingSettings", FillBehaviorOrrunSetPathfindingSettingsDecl},
    {146, "ActivateOrientOnFloor", FillBehaviorActivateOrientOnFloorDecl},
    {147, "RemoveMP3Blank", FillBehaviorRemoveMP3BlankDecl},
    {148, "PreloadSound", FillBehaviorPreloadSoundDecl},
    {149, "SetPersoRotationLayer", FillBehaviorSetPersoRotationLayerDecl},
    {150, "SwitchItemState", FillBehaviorSwitchItemStateDecl},
    {151, "OrrunSetFacialAnimsSettings", FillBehaviorOrrunSetFacialAnimsSettingsDecl},
    {152, "RenderAfterSprite", FillBehaviorRenderAfterSpriteDecl},
    {153, "IsKeyboardControl", FillBehaviorIsKeyboardControlDecl},
    {154, "SetPersoBlinkState", FillBehaviorSetPersoBlinkStateDecl},
    {155, "IsNirelBusy", FillBehaviorIsNirelBusyDecl},
    {156, "GetCurrentAnimation", FillBehaviorGetCurrentAnimationDecl},
    {157, "ForceCharacterUpdate", FillBehaviorForceCharacterUpdateDecl},
    {158, "ForceAnimationFrame", FillBehaviorForceAnimationFrameDecl},
    {159, "SetTimeFactor", FillBehaviorSetTimeFactorDecl},
    {160, "CharacterCleaner", FillBehaviorCharacterCleanerDecl},
    {161, "ActivateSoundDebug", FillBehaviorActivateSoundDebugDecl},
    {162, "ObjectCleaner", FillBehaviorObjectCleanerDecl},
    {163, "SceneCleaner", FillBehaviorSceneCleanerDecl},
    {164, "Object Renamer", FillBehaviorObjectRenamerDecl},
    {165, "SnapInFrontOfCam", FillBehaviorSnapInFrontOfCamDecl},
    {166, "BinkAnimBlocTester", FillBehaviorBinkAnimBlocTesterDecl},
    {167, "FogInterface", FillBehaviorFogInterfaceDecl},
    {168, "ActivateAnimationDebug", FillBehaviorActivateAnimationDebugDecl},
    {169, "Z_AnimationCleaner", FillBehaviorZ_AnimationCleanerDecl},
    {170, "DebugCleaner", FillBehaviorDebugCleanerDecl},
    {171, "MergeNormals", FillBehaviorMergeNormalsDecl},
    {172, "UnusedFileDetector", FillBehaviorUnusedFileDetectorDecl},
};

} // namespace

// The span views the table itself and copies nothing. The table has static storage, so the view
// stays valid for the whole run. Valid indexes go from 0 to 171 while positions start at 1:
// StartDialog, at position 18, is element 17, and UnusedFileDetector, at position 172, is element
// 171.
std::span<const BlockRegistration> GetBlockRegistrations() {
    // The array has kBlockCount elements however many rows are written. More rows than that do not
    // compile; fewer leave zero-filled elements at the end, with position 0 and a null name and
    // function. A block added at the end therefore needs the count in the header raised with it,
    // and code reading the span has to allow for null.
    return kBlocks;
}

// Nothing here remembers an earlier call: each one runs the declaration functions afresh and adds
// to the given array, so one array should go through this only once. The pointer is passed on as
// it comes and must be valid.
void RegisterMorvaneBlocks(XObjectDeclarationArray *declarations) {
    // The loop follows the order of the rows and never reads position, so the numbers must be kept
    // in step by hand. If rows 5 and 6 changed places, Morvane2 Boot would be stored before
    // NmoLoad whatever numbers they carried. A row with a null function leaves no gap: were
    // position 3 null, the declaration of position 4 would be stored straight after that of
    // position 2, and indexes into the declarations would no longer match indexes into the table.
    for (const BlockRegistration &block : kBlocks)
        if (block.fill)
            CKStoreDeclaration(declarations, block.fill());
}

// Zero is the engine's CK_OK, so this can serve wherever a step has nothing to do but must report
// success. The wrapper below gives it the signature that the info record needs.
int DoNothingReturnZero() {
    return 0;
}

namespace {

// The engine calls the plug-in's initialisation and exit with its context.
CKERROR DoNothingReturnZeroInstance(CKContext *) {
    // The context is left unnamed because nothing is set up or released for it here. A nonzero
    // value would report an error to the engine.
    return DoNothingReturnZero();
}

} // namespace

// The index is ignored: 0 and 5 give the same pointer with the same contents. A non-null result
// therefore does not show that an index is in range.
CKPluginInfo *GetMorvanePluginInfo(int) {
    // Static storage keeps the returned pointer valid after the function ends. In exchange all
    // callers share one object: a pointer from an earlier call sees what a later call writes, and
    // nobody may free it.
    static CKPluginInfo info;
    // Clears the record first, so a field not assigned below returns to its default and whatever a
    // caller wrote into it since the last call is dropped. This has to stay ahead of the
    // assignments, or it would wipe them.
    info = CKPluginInfo{};
    // The two numbers together form the plug-in's own identifier, separate from those of its
    // blocks. It has to stay the same from build to build for anything that recorded it to find
    // the plug-in again.
    info.m_GUID = CKGUID(0x3ea45133, 0x41a829e2);
    info.m_Extension = "";
    info.m_Description = "Morvane DLL for specific behavior";
    info.m_Author = "Quarnell";
    info.m_Summary = "Morvane DLL for specific behavior";
    info.m_Version = 0x10000;
    // The same function serves as start hook here and as exit hook below. Neither reaches
    // MorvaneBootInit or MorvaneBootReset, so these hooks leave the game's managers as they are.
    info.m_InitInstanceFct = DoNothingReturnZeroInstance;
    // Marks the plug-in as one that supplies building blocks, which is why the engine asks it for
    // behaviour declarations.
    info.m_Type = CKPLUGIN_BEHAVIOR_DLL;
    info.m_ExitInstanceFct = DoNothingReturnZeroInstance;
    return &info;
}
