// "PlayLine": a script has a character, or a voice on the phone, say one line
// of dialogue, and goes on when the line is over.

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/characters/blocks/Blocks.h"
#include "plugin/characters/blocks/CharacterBlocks.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace {

// Plays a dialogue line as a CSpokenLine owned by a table in this module, while the block's local
// parameter holds just the line's id. The In pin resolves text, speaker and animation to table
// rows, creates the line and starts it; following calls advance its time until it is finished,
// then fire Out and delete it. A line that can't be started fires Out at once, so the script is
// not held up. The callback deletes the line when the block is reset, detached, deleted or its
// script is deactivated.
constexpr CKGUID kPlayLineGuid{0x3167352c, 0x0d1232a3};
constexpr CKDWORD kVersionWithStartFrame = 0x20000;

enum Input : int { kString, kAnimation, kExpression, kStartFrame, kCharacterName, kVolume };
enum Local : int { kLine };

// The lines the blocks play, by the id a block keeps in its local (declared
// as a pointer; 0 for none), never by their address.
struct LineTable {
    std::map<std::uintptr_t, std::unique_ptr<CSpokenLine>> lines;
    // At the program's end the characters that may still say a line can be
    // gone already: the lines are let go without being deleted (the
    // engine's reset has deleted them before, in every normal run).
    ~LineTable() {
        // Releasing gives up ownership, so the map's own destruction, which follows, finds empty
        // pointers and runs no CSpokenLine destructor.
        for (auto &entry : lines)
            (void)entry.second.release();
    }
};
LineTable g_LineTable;
auto &g_Lines = g_LineTable.lines;
std::uintptr_t g_LastLineId = 0;

std::uintptr_t LineId(const CKBehavior *behavior) {
    // Starting from 0 makes a local that can't be read count as having no line.
    std::uintptr_t id = 0;
    behavior->GetLocalParameterValue(kLine, &id);
    return id;
}

void SetLineId(CKBehavior *behavior, std::uintptr_t id) {
    static_assert(sizeof id == sizeof(void *), "the local is declared as a pointer");
    behavior->SetLocalParameterValue(kLine, &id, sizeof id);
}

// Returns null for 0 and for an id whose line has been deleted, so callers can test a stale id
// without touching freed memory. The table keeps ownership of the result.
CSpokenLine *FindLine(std::uintptr_t id) {
    const auto found = g_Lines.find(id);
    return found == g_Lines.end() ? nullptr : found->second.get();
}

void DeleteLine(CKBehavior *behavior) {
    // Erasing an id that is not in the table does nothing, so this may be called again after the
    // line is gone.
    g_Lines.erase(LineId(behavior));
    SetLineId(behavior, 0);
}

// Who says the line: the target's character, or the name the block gives
// for the phone. False when the target is no character of the registry.
bool SpeakerRows(CKBehavior *behavior, int &characterRow, int &animationRow) {
    // -1 stands for no animation, and a voice without a target keeps it.
    animationRow = -1;
    if (CKBeObject *target = behavior->GetTarget()) {
        // The registry is asked whether it has the character before the lookup, so an ordinary
        // engine object as target leads to the message below and not to a line.
        CPerso *perso =
            g_PersoManager.HasPersoCharacter(target) ? g_PersoManager.FindPersoCharacter(target) : nullptr;
        if (!perso) {
            Assert("PlayLine: '%s' is no character of the game", target->GetName());
            return false;
        }
        // The heroine is looked up under a fixed name, whatever her engine object is called; other
        // characters use their object's name.
        const std::string name =
            perso == &g_Nirelia ? std::string("Nirel") : perso->GetCharacter()->GetName();
        characterRow = g_ArrayManager.GetIndexFromCharacterId(name.c_str());
        const std::string animation = InputText(behavior, kAnimation);
        animationRow = g_ArrayManager.GetIndexFromAnimId(characterRow, animation.c_str());
        // An empty animation name is a valid choice and passes silently. A name that isn't found
        // is reported, but the line is still spoken, with a negative row.
        if (!animation.empty() && animationRow < 0)
            Assert("PlayLine: Could not find anim %s in AnimDialogArray", animation.c_str());
        return true;
    }
    std::string name;
    if (behavior->GetInputParameterCount() > kCharacterName)
        name = InputText(behavior, kCharacterName);
    if (name.empty())
        name = "cellulaire";
    characterRow = g_ArrayManager.GetIndexFromCharacterId(name.c_str());
    return true;
}

std::uintptr_t StartLine(CKBehavior *behavior) {
    const std::string stringId = InputText(behavior, kString);
    const int textRow = g_ArrayManager.GetIndexFromGameStringId(stringId.c_str());
    int characterRow = -1, animationRow = -1;
    if (!SpeakerRows(behavior, characterRow, animationRow))
        return 0;
    // Blocks of a version below 0x20000 don't have their start frame read and begin at 0.
    const int startFrame =
        behavior->GetVersion() >= kVersionWithStartFrame ? InputInt(behavior, kStartFrame) : 0;
    auto line = std::make_unique<CSpokenLine>(textRow, characterRow, animationRow,
                                              InputInt(behavior, kExpression), 0, startFrame);
    if (behavior->GetInputParameterCount() > kVolume) {
        float gain = InputFloat(behavior, kVolume, 1.0f);
        // Written as a negated comparison so that NaN is caught too: NaN >= 0 is false, so the
        // gain becomes 1. A gain of 1.5 or -0.2 also becomes 1, while 0 is kept.
        if (!(gain >= 0.0f) || gain > 1.0f) {
            Assert("Invalid gain for line %s; resetting it to 1", stringId.c_str());
            gain = 1.0f;
        }
        line->SetGain(gain);
    }
    // Ids are counted up before use, so the first is 1 and 0 stays free to mean no line.
    const std::uintptr_t id = ++g_LastLineId;
    // The plain pointer is taken before the move, which empties the local owner. By the time Play
    // runs, the table owns the line and the block knows its id.
    CSpokenLine *playing = line.get();
    g_Lines.emplace(id, std::move(line));
    SetLineId(behavior, id);
    playing->Reset();
    playing->Play();
    return id;
}

} // namespace

// Destroys the lines still in the table and restarts numbering at 1. Ids from before must not be
// kept past this, since the same numbers will be given out again.
void ResetPlayLineLines() {
    g_Lines.clear();
    g_LastLineId = 0;
}

int PlayLineBehavior(const CKBehaviorContext &behaviorContext);
CKERROR PlayLineCallBack(const CKBehaviorContext &behaviorContext);
CKERROR CreatePlayLineProto(CKBehaviorPrototype **prototype);

CKObjectDeclaration *FillBehaviorPlayLineDecl() {
    CKObjectDeclaration *od = MorvaneBlockDeclaration("PlayLine", "Play a dialog line", kPlayLineGuid,
                                                      "Morvane/Dialog", CKCID_CHARACTER, CreatePlayLineProto);
    // Blocks created from this declaration carry the version that lets StartLine read the starting
    // frame.
    od->SetVersion(kVersionWithStartFrame);
    return od;
}

CKERROR CreatePlayLineProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("PlayLine");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInParameter("String", CKPGUID_STRING);
    proto->DeclareInParameter("Animation", CKPGUID_STRING);
    proto->DeclareInParameter("Expression  0:Fache  1:Normal  2:Surpris  3:Triste", CKPGUID_INT, "1");
    proto->DeclareInParameter("Starting Frame", CKPGUID_INT, "0");
    proto->DeclareInParameter("Opt. Character Name (only if NULL target)", CKPGUID_STRING);
    proto->DeclareInParameter("Volume (0 to 1)", CKPGUID_FLOAT, "1");
    proto->DeclareLocalParameter("Line", CKPGUID_POINTER);
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetBehaviorFlags(CKBEHAVIOR_TARGETABLE);
    proto->SetFunction(PlayLineBehavior);
    proto->SetBehaviorCallbackFct(PlayLineCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

int PlayLineBehavior(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    std::uintptr_t id = LineId(behavior);
    if (behavior->IsInputActive(0)) {
        behavior->ActivateInput(0, false);
        // A second In while the line is still playing doesn't restart it; the message is given and
        // the current line goes on.
        if (FindLine(id))
            Assert("The line was already created, something's wrong.");
        else
            id = StartLine(behavior);
    }
    CSpokenLine *line = FindLine(id);
    if (!line) {
        // Nobody to say it: the script goes on.
        SetLineId(behavior, 0);
        behavior->ActivateOutput(0);
        return kBlockDone;
    }
    // This also runs in the call that created the line, so its time is first updated straight
    // after Play.
    line->UpdateTime();
    if (!line->IsFinished())
        return kBlockAgain;
    behavior->ActivateOutput(0);
    DeleteLine(behavior);
    return kBlockDone;
}

CKERROR PlayLineCallBack(const CKBehaviorContext &behaviorContext) {
    CKBehavior *behavior = behaviorContext.Behavior;
    switch (behaviorContext.CallbackMessage) {
    case CKM_BEHAVIORDELETE:
    case CKM_BEHAVIORDETACH:
    case CKM_BEHAVIORRESET:
    case CKM_BEHAVIORDEACTIVATESCRIPT:
        DeleteLine(behavior);
        break;
    case CKM_BEHAVIORATTACH:
    case CKM_BEHAVIORLOAD:
        // The local is only zeroed here, not used to erase: a number already in it may have come
        // with a loaded or copied block, and could match a line that belongs to another one.
        SetLineId(behavior, 0);
        break;
    default:
        break;
    }
    return CK_OK;
}
