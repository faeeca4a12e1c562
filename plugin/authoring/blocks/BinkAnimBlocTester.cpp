// "BinkAnimBlocTester": plays one in-scene video of the authoring drive over
// its scene's background picture, where its crop file or the block puts it;
// the artist scrolls (arrows), pauses (B) and hides (A) it with the keyboard.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/ResetGlobals.h"
#include "plugin/authoring/SceneCleanerFiles.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "plugin/core/Globals.h"
#include "plugin/media/BinkCopy.h"
#include "shared/DebugLog.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKInputManager.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "os/Files.h"
#include "video/Bink.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr CKGUID kBinkAnimBlocTesterGuid{0x0c384922, 0x7c436f4a};
constexpr std::uint32_t kIoSize = 0x100000;
constexpr std::uint32_t kOpenFlags = 0x1181000;
constexpr std::uint32_t kCopyAll = 0x80000000;
constexpr int kScrollStep = 10;
constexpr int kKeyA = 30, kKeyB = 48, kKeyRight = 205, kKeyLeft = 203, kKeyDown = 208, kKeyUp = 200;

// One record for every tester instance, as artists test one video at a time.
struct TesterRecord {
    // The record owns this handle: it must be closed with BinkClose before it is overwritten or
    // cleared.
    HBINK video = nullptr;
    // The sprites are kept as ids and looked up again on each run of the block, so one that is
    // gone shows up as null instead of a dangling pointer.
    CK_ID background = 0;
    CK_ID videoSprite = 0;
    std::uint32_t copyFlags = 0;
    // Shared offset, subtracted from both the background's and the video's position so that the
    // two move together.
    int scrollX = 0, scrollY = 0;
    int cropX = 0, cropY = 0;
    bool paused = false;
};
TesterRecord g_Tester;

// With a null context only the video is closed and the sprites are left alone, which is how
// ResetToolsGlobals calls it.
void CloseTester(CKContext *context) {
    if (context) {
        context->DestroyObject(g_Tester.background);
        context->DestroyObject(g_Tester.videoSprite);
    }
    if (g_Tester.video)
        BinkClose(g_Tester.video);
    // Clearing the whole record removes the closed handle and the old ids, so a second call cannot
    // close the video twice.
    g_Tester = TesterRecord{};
}

std::string Lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The object joins the level first and then the current scene, if there is one. Without a level it
// joins neither.
void AddToLevelAndScene(CKContext *context, CKObject *object) {
    CKLevel *level = context->GetCurrentLevel();
    if (!level)
        return;
    level->AddObject(object);
    if (CKScene *scene = level->GetCurrentScene())
        scene->AddObjectToScene(object, true);
}

std::string CropFilePath(const std::string &path) {
    const std::string lower = Lower(path);
    // The test uses a lowered copy, but the result keeps the path's own case: "D:\Binks\AB1.BIK"
    // becomes "D:\Binks\AB1.txt".
    if (lower.size() >= 4 && lower.ends_with(".bik"))
        return path.substr(0, path.size() - 4) + ".txt";
    return path + ".txt";
}

CKSprite *MakeBackground(CKContext *context, int scene, int state) {
    char name[64];
    // The precision pads the scene number to five digits: scene 42 in state 0 gives
    // "sc00042-0.jpg". The same text names the sprite and the picture it loads.
    std::snprintf(name, sizeof name, "sc%.5d-%d.jpg", scene, state);
    auto *sprite = static_cast<CKSprite *>(context->CreateObject(CKCID_SPRITE, name));
    sprite->SetBackground(true);
    sprite->Show();
    sprite->SetZOrder(0);
    sprite->LoadImage(name, 0);
    AddToLevelAndScene(context, sprite);
    return sprite;
}

CKSprite *MakeVideoSprite(CKContext *context, const std::string &name) {
    auto *sprite = static_cast<CKSprite *>(context->CreateObject(CKCID_SPRITE, name));
    if (!sprite) {
        Assert("BinkAnimBloc: Could not create a sprite to hold the bink!");
        return nullptr;
    }
    // The sprite takes its size from the open video, so g_Tester.video must be set before this
    // function is called.
    sprite->Create(int(g_Tester.video->Width), int(g_Tester.video->Height), 32, 0);
    sprite->SetSystemCaching(2);
    sprite->Show();
    // Above the background picture, which has Z order 0.
    sprite->SetZOrder(5);
    // Alpha test and blending are switched on only for a video opened with an alpha plane.
    if (g_Tester.video->OpenFlags & BINKALPHA) {
        sprite->SetAlphaTest(true, 0, 5);
        sprite->SetBlending(true, 5, 6);
    }
    sprite->SetBackground(true);
    sprite->SetPickable(false);
    AddToLevelAndScene(context, sprite);
    return sprite;
}

void Start(CKBehavior *behavior, CKContext *context, int x, int y) {
    // A second start takes over: what the first one opened goes first.
    CloseTester(context);
    CKSprite *background = MakeBackground(context, InputInt(behavior, 0), InputInt(behavior, 1));
    // Stored at once, so that the next CloseTester can destroy the background even if the start
    // fails further down.
    g_Tester.background = background->GetID();
    const std::string name = Lower(InputText(behavior, 2));
    // The name was lowered above, so "AB", "Ab" and "ab" all pass.
    if (!name.starts_with("ab") && !name.starts_with("wb")) {
        Assert("BinkAnimBloc: The name '%s' should begin by 'AB' or 'WB'", name.c_str());
        return;
    }
    CKParameterLocal *setting = behavior->GetLocalParameter(0);
    std::string path = setting ? setting->GetStringValue() : std::string();
    // Makes sure there is one separator before the name: "D:\Binks" and "ab11510-01" end up as
    // "D:\Binks\ab11510-01.bik".
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    if (Lower(path).find(".bik") == std::string::npos)
        path += ".bik";
    // Must come before BinkOpen, because the size applies to the video opened next.
    BinkSetIOSize(kIoSize);
    const std::optional<std::filesystem::path> file = ResolveAuthoringPath(context, path);
    g_Tester.video = file ? BinkOpen(*file, kOpenFlags) : nullptr;
    if (!g_Tester.video) {
        Assert("CBinkAnimBloc: failed to load '%s'", path.c_str());
        return;
    }
    CKSprite *sprite = MakeVideoSprite(context, name);
    if (!sprite)
        return;
    g_Tester.videoSprite = sprite->GetID();
    g_Tester.copyFlags = kCopyAll;
    // One value other than -1 is enough to use both and skip the crop file: x = -1 with y = 50
    // places the video at -1, 50.
    if (x != -1 || y != -1) {
        g_Tester.cropX = x;
        g_Tester.cropY = y;
        return;
    }
    const std::string crop = CropFilePath(path);
    const std::optional<std::filesystem::path> cropFile = ResolveAuthoringPath(context, crop);
    const std::optional<std::string> text = cropFile ? os::ReadTextFile(*cropFile) : std::nullopt;
    // A missing crop file does not stop the test: the crop position stays 0, 0 and the caller goes
    // on with the open video and its sprite.
    if (!text) {
        Assert("Failed to find the crop coord file '%s'", crop.c_str());
        return;
    }
    if (const std::optional<std::pair<int, int>> position = ReadVideoCropFile(*text)) {
        g_Tester.cropX = position->first;
        g_Tester.cropY = position->second;
    } else {
        Assert("BinkAnimBloc: the crop coord file '%s' is malformed", crop.c_str());
    }
}

void HandleKeys(CKContext *context, CKSprite *sprite) {
    CKInputManager *input = context->GetInputManager();
    if (!input)
        return;
    if (input->IsKeyToggled(kKeyA))
        sprite->Show(sprite->IsVisible() ? CKHIDE : CKSHOW);
    if (input->IsKeyToggled(kKeyB)) {
        // On pausing, the frame is copied here at once, so the sprite does not depend on the
        // BinkWait branch of the block function to show it. Resuming only lifts the pause.
        if (g_Tester.paused) {
            BinkPause(g_Tester.video, 0);
        } else {
            BinkGoto(g_Tester.video, 0, 0);
            BinkPause(g_Tester.video, 1);
            CopyBinkFrameToSprite(g_Tester.video, sprite, g_Tester.copyFlags,
                                  context->GetPlayerRenderContext());
        }
        g_Tester.paused = !g_Tester.paused;
    }
    // The offset is subtracted when drawing, so lowering it by 10 moves the picture 10 pixels to
    // the right. The arrows are tested separately, so two held together scroll diagonally, and a
    // held key scrolls again on each run.
    if (input->IsKeyDown(kKeyRight))
        g_Tester.scrollX -= kScrollStep;
    if (input->IsKeyDown(kKeyLeft))
        g_Tester.scrollX += kScrollStep;
    if (input->IsKeyDown(kKeyDown))
        g_Tester.scrollY -= kScrollStep;
    if (input->IsKeyDown(kKeyUp))
        g_Tester.scrollY += kScrollStep;
}

} // namespace

void ResetToolsGlobals() {
    CloseTester(nullptr);
}

CKERROR CreateBinkAnimBlocTesterProto(CKBehaviorPrototype **prototype);
int BinkAnimBlocTesterBehavior(const CKBehaviorContext &behaviorContext);
CKERROR BinkAnimBlocTesterCallBack(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorBinkAnimBlocTesterDecl() {
    CKObjectDeclaration *od =
        MorvaneBlockDeclaration("BinkAnimBlocTester", "Tool to test binks", kBinkAnimBlocTesterGuid,
                                "!ArtistTool_Morvane", CKCID_BEOBJECT, CreateBinkAnimBlocTesterProto);
    od->SetAuthorGuid(CKGUID(0, 0));
    return od;
}

CKERROR CreateBinkAnimBlocTesterProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("BinkAnimBlocTester");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("Start");
    proto->DeclareInput("Stop");
    // The block function and Start read these parameters by position, 0 to 4 in the order declared
    // here, so a new one belongs at the end.
    proto->DeclareInParameter("Scene Number", CKPGUID_INT, "11510");
    proto->DeclareInParameter("Scene State", CKPGUID_INT, "0");
    proto->DeclareInParameter("Anim Block", CKPGUID_STRING, "ab11510-01");
    proto->DeclareInParameter("X Pos (optionel)", CKPGUID_INT, "-1");
    proto->DeclareInParameter("Y Pos (optionel)", CKPGUID_INT, "-1");
    // Start reads this setting as local parameter 0, so it has to stay the first one declared.
    proto->DeclareSetting("Bink Path", CKPGUID_STRING, "Y:\\Graphique\\Animes blocs(AB)\\Binks_finaux");
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(BinkAnimBlocTesterBehavior);
    proto->SetBehaviorCallbackFct(BinkAnimBlocTesterCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int BinkAnimBlocTesterBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    CKContext *context = behaviorContext.Context;
    if (AuthoringToolsDisabled()) {
        // The start input is consumed even when the tools are disabled, so it does not stay
        // active. Returning CKBR_OK also means that the block does not ask for another frame.
        behavior->ActivateInput(0, false);
        return CKBR_OK;
    }
    const int x = InputInt(behavior, 3);
    const int y = InputInt(behavior, 4);
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        Start(behavior, context, x, y);
        // After a failed start the block stops running. A background already made stays until the
        // next start or until a callback closes the tester.
        if (!g_Tester.video || !g_Tester.videoSprite)
            return CKBR_OK;
    } else if (x != -1 || y != -1) {
        // While the video plays, the position inputs are read again on each run, so changing them
        // moves the video at once. With both at -1 the position found at the start stays.
        g_Tester.cropX = x;
        g_Tester.cropY = y;
    }
    auto *background = static_cast<CKSprite *>(context->GetObject(g_Tester.background));
    auto *sprite = static_cast<CKSprite *>(context->GetObject(g_Tester.videoSprite));
    // Also reached when the block runs without a successful start: it then draws nothing and keeps
    // itself active.
    if (!background || !sprite || !g_Tester.video)
        return CKBR_ACTIVATENEXTFRAME;
    HandleKeys(context, sprite);
    // Crop positions reach the whole int range (crop file, block inputs): the
    // rectangle is worked out in 64 bits.
    const std::int64_t left = (std::int64_t{g_Tester.cropX} * 800 + 400) / 800 - g_Tester.scrollX;
    // With cropY = 100 and scrollY = 20 this is (60000 + 300) / 600 = 100, then 100 - 20 = 80.
    const std::int64_t top = (std::int64_t{g_Tester.cropY} * 600 + 300) / 600 - g_Tester.scrollY;
    sprite->SetRect(VxRect(float(left), float(top), float(left + g_Tester.video->Width),
                           float(top + g_Tester.video->Height)));
    // The picture gets the same scroll as the video, so the video keeps its place on it.
    background->SetPosition(float(-g_Tester.scrollX), float(-g_Tester.scrollY));
    // BinkWait returns 0 when a frame is due. The current frame has to be copied before
    // BinkNextFrame moves on; on other runs the sprite keeps its last image.
    if (BinkWait(g_Tester.video) == 0) {
        CopyBinkFrameToSprite(g_Tester.video, sprite, g_Tester.copyFlags, context->GetPlayerRenderContext());
        BinkNextFrame(g_Tester.video);
    }
    return CKBR_ACTIVATENEXTFRAME;
}

CKERROR BinkAnimBlocTesterCallBack(const CKBehaviorContext &behaviorContext) {
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
        // The record is shared, so deleting, detaching or resetting any one tester also ends the
        // video started by another.
        CloseTester(behaviorContext.Context);
        break;
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        // A record left by another context's tester is closed, not leaked.
        if (g_Tester.video)
            BinkClose(g_Tester.video);
        // Attaching or loading drops the sprite ids without destroying anything, because ids from
        // another context could name unrelated objects in this one.
        g_Tester = TesterRecord{};
        break;
    default:
        break;
    }
    return CK_OK;
}
