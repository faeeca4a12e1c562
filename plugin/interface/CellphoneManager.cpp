/*
 * Runs an on-screen phone with keys, a number display, a contact list and spoken lines. The key
 * buttons only store a code in m_PendingKey; Process picks it up and passes it to ProcessKey,
 * which edits the number, browses the contacts, places the call or closes the panel. Taking the
 * phone out is an action that must finish first, so a call or a closing asked for meanwhile is
 * remembered in a flag and carried out by a later Process. The interface manager owns the widget
 * group, and m_Group only points to it.
 */
#include "plugin/interface/CellphoneManager.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/SpokenLine.h"
#include "plugin/core/Globals.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/interface/BaseButton.h"
#include "plugin/interface/InterfaceBehaviors.h"
#include "plugin/interface/InterfaceManager.h"
#include "plugin/interface/MouseCursor.h"
#include "plugin/interface/ObjectGroup.h"
#include "plugin/interface/StaticObject.h"
#include "plugin/interface/TextStatic.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"
#include "shared/DebugLog.h"

#include "engine/CKBehavior.h"
#include "engine/CKContext.h"
#include "engine/CKDataArray.h"

#include <memory>

CCellphoneManager g_CellphoneManager;

namespace {

// Build gives the widgets these names, and FindText and FindName look them up again by the same
// names.
constexpr const char *kGroupName = "CellphoneGroup";
constexpr const char *kTextName = "PhoneText";
constexpr const char *kNameName = "PhoneName";

// One key of the panel. The picture is a base name to which AddKeyButton adds "_Roll" and "_On"
// for the other two states, and key is the code that a click stores.
struct SKeyButton {
    const char *name;
    const char *picture;
    int x, y;
    int key;
    const char *toolTip; // null: none
};

// ProcessKey gets a digit by subtracting kCellKey0 from the code, so the codes for 1 to 9 must
// follow kCellKey0 directly and in order.
constexpr SKeyButton kKeyButtons[] = {
    {"Button1", "Cel_1", 49, 318, 101, nullptr},
    {"Button2", "Cel_2", 97, 318, 102, nullptr},
    {"Button3", "Cel_3", 142, 318, 103, nullptr},
    {"Button4", "Cel_4", 49, 346, 104, nullptr},
    {"Button5", "Cel_5", 97, 346, 105, nullptr},
    {"Button6", "Cel_6", 142, 346, 106, nullptr},
    {"Button7", "Cel_7", 49, 376, 107, nullptr},
    {"Button8", "Cel_8", 97, 376, 108, nullptr},
    {"Button9", "Cel_9", 142, 376, 109, nullptr},
    {"ButtonStar", "Cel_Star", 49, 405, kCellKeyStar, nullptr},
    {"Button0", "Cel_0", 97, 407, kCellKey0, nullptr},
    {"ButtonPound", "Cel_Carre", 142, 405, kCellKeyPound, nullptr},
    {"ButtonClear", "Cel_Clear", 136, 290, kCellKeyClear, "TT_Menu_CellDel"},
    {"ButtonSend", "Cel_Send", 56, 290, kCellKeySend, "TT_Menu_CellSend"},
    {"ButtonEnd", "Cel_On-Off", 142, 137, kCellKeyEnd, "TT_Menu_Close"},
    {"ButtonUp", "Cel_Up", 97, 259, kCellKeyUp, "TT_Menu_CellMem"},
    {"ButtonDown", "Cel_Down", 97, 279, kCellKeyDown, "TT_Menu_CellMem"},
};

void PlayPhoneLine(CSpokenLine *line, const char *speaker) {
    g_CellphoneManager.PlayLine(line, speaker);
}

void AbortPhoneLine() {
    g_CellphoneManager.AbortPlayLine();
}

// Stops the phone only if this very line is playing; releasing another line leaves the current one
// alone.
void ReleasePhoneLine(const CSpokenLine *line) {
    if (line && g_CellphoneManager.GetLine() == line)
        g_CellphoneManager.AbortPlayLine();
}

// Handed over as the library loads: the characters send lines nobody in the
// scene says to the phone, and stop its line with everyone's.
[[maybe_unused]] const bool g_PhoneHandedOver =
    (SetPhoneLinePlayer(PlayPhoneLine), SetPhoneLineAbort(AbortPhoneLine),
     SetPhoneLineRelease(ReleasePhoneLine), true);

// Each half is 256 high, so the offsets 0 and 256 used by Build stack the two without a gap.
void AddBackground(CObjectGroup &group, const char *name, const char *picture, int y) {
    auto background = std::make_unique<CStaticObject>(name);
    background->SetSprite(picture, false);
    background->SetScaledPosition(0, y);
    background->SetScaledSize(256, 256);
    background->SetZOrder(-10);
    group.AddObject(std::move(background), true);
}

// The click behaviour keeps writing through pendingKey, so the target must outlive the button;
// Build passes a member of the manager.
void AddKeyButton(CObjectGroup &group, const SKeyButton &entry, int *pendingKey) {
    auto button = std::make_unique<CBaseButton>(entry.name);
    const std::string picture = entry.picture;
    button->SetSprite(picture, false);
    button->SetRollOverSprite(picture + "_Roll", false);
    button->SetPressedSprite(picture + "_On", false);
    button->SetScaledPosition(entry.x, entry.y);
    button->SetScaledSize(64, 32);
    const bool end = entry.key == kCellKeyEnd;
    // The pictures are 64 wide but the number columns are only 45 to 48 apart, so neighbours
    // overlap. A hit area smaller than the picture tells the keys of a row apart.
    button->SetScaledHitArea(end ? 16 : 12, 4, end ? 28 : 36, 24);
    button->AddBehavior(std::make_unique<CSetIntBehavior>(kEventClicked, pendingKey, entry.key));
    button->AddBehavior(
        std::make_unique<CPlaySoundBehavior>(kEventClicked, end ? "b_Telephone04" : "b_Telephone05", false));
    if (entry.toolTip)
        button->AddBehavior(std::make_unique<CSetTextBehavior>(
            kEventHighlighted, g_InterfaceManager.GetToolTip(), g_ArrayManager.GetGameString(entry.toolTip)));
    group.AddObject(std::move(button), true);
}

// Steps from the index by one entry (wrapping, -1 counting as before the
// first), skipping unnamed entries; -1 after a full round without a name.
int NextNamed(const std::vector<SCellphoneContact> &contacts, int index, int step) {
    const int count = static_cast<int>(contacts.size());
    // With three named entries, index -1 leads to 0 going up and to 2 going down. The round ends
    // on the starting entry itself, so a single named entry is found again.
    for (int tries = 0; tries < count; ++tries) {
        if (step > 0)
            index = index + 1 >= count ? 0 : index + 1;
        else
            index = index <= 0 ? count - 1 : index - 1;
        if (!contacts[static_cast<std::size_t>(index)].name.empty())
            return index;
    }
    return -1;
}

} // namespace

// The order matters: OnCKReset clears both m_Group and the contacts, so it has to run before Build
// and ParseUnlockedNumbers fill them.
void CCellphoneManager::Init() {
    m_Contacts.reserve(8);
    OnCKReset();
    Build();
    ParseUnlockedNumbers();
}

// Only forgets its pointers; the group, the line and its sound are neither destroyed nor stopped
// here.
void CCellphoneManager::OnCKReset() {
    m_Group = nullptr;
    m_PendingKey = -1;
    m_ContactIndex = -1;
    m_ContactShown = m_TakingOut = m_PuttingAway = m_PutAwayAfterTakeOut = m_CallAfterTakeOut = false;
    m_Number.clear();
    m_Speaker.clear();
    m_Line = nullptr;
    m_LineSound = nullptr;
    m_Notifier.Clear();
    m_Contacts.clear();
}

void CCellphoneManager::Build() {
    auto group = std::make_unique<CObjectGroup>(kGroupName, 1);
    AddBackground(*group, "CellulaireBkg0", "Cel_Haut", 0);
    AddBackground(*group, "CellulaireBkg1", "Cel_Bas", 256);
    for (const SKeyButton &entry : kKeyButtons)
        AddKeyButton(*group, entry, &m_PendingKey);
    auto text = std::make_unique<CTextStatic>(kTextName);
    text->SetZOrder(-5);
    text->SetFont(g_InterfaceManager.GetFont("CelFont"));
    text->SetText("");
    text->SetLineHeight(32);
    text->SetColor(0xFFFFFFFFu);
    text->SetScaledPosition(74, 185);
    text->SetScaledSize(216, 50);
    group->AddObject(std::move(text), true);
    auto name = std::make_unique<CStaticObject>(kNameName);
    name->SetZOrder(-5);
    name->SetApplyBitDepth(true);
    name->SetScaledPosition(74, 207);
    name->SetScaledSize(128, 32);
    group->AddObject(std::move(name), true);
    // The positions above are laid out from the phone's own corner, and the whole group is shifted
    // once its members are in.
    group->Move(ScaleVirtualX(-45), ScaleVirtualY(-120));
    // The pointer is taken before ownership moves to the interface manager; the group itself stays
    // at the same address.
    m_Group = group.get();
    g_InterfaceManager.AddGroup(std::move(group), false);
}

// Reads number, name and call value from columns 0, 1 and 2. Null strings become empty. An entry
// without a name is skipped when browsing but can still be called by its number. Without the array
// the list stays empty, so the arrows find nothing and a call sends -1.
void CCellphoneManager::ParseUnlockedNumbers() {
    m_Contacts.clear();
    auto *array = g_NemoContext ? static_cast<CKDataArray *>(g_NemoContext->GetObjectByNameAndClass(
                                      "CellphoneArray", CKCID_DATAARRAY))
                                : nullptr;
    if (!array) {
        Assert("CCellphoneManager::ParseUnlockedNumbers : Can't find CellphoneArray!");
        return;
    }
    for (int row = 0; row < array->GetRowCount(); ++row) {
        SCellphoneContact contact;
        const char *number = array->GetElementStringValue(row, 0);
        const char *name = array->GetElementStringValue(row, 1);
        contact.number = number ? number : "";
        contact.name = name ? name : "";
        int value = -1;
        array->GetElementValue(row, 2, &value);
        contact.callValue = value;
        m_Contacts.push_back(std::move(contact));
    }
}

CTextStatic *CCellphoneManager::FindText() const {
    return m_Group ? dynamic_cast<CTextStatic *>(m_Group->GetObject(kTextName)) : nullptr;
}

CStaticObject *CCellphoneManager::FindName() const {
    return m_Group ? dynamic_cast<CStaticObject *>(m_Group->GetObject(kNameName)) : nullptr;
}

void CCellphoneManager::SetNamePicture(const std::string &picture) {
    if (CStaticObject *name = FindName())
        name->SetSprite(picture, false);
}

void CCellphoneManager::Process() {
    // The end of the player's action marks the end of taking out or putting away, so this must
    // come before the two delayed steps below, which wait for m_TakingOut to clear.
    if (!GetPlayerControl().IsActionInProgress())
        m_TakingOut = m_PuttingAway = false;
    if (m_PutAwayAfterTakeOut && !m_TakingOut) {
        g_Nirelia.PutAwayPhone();
        m_PuttingAway = true;
        m_PutAwayAfterTakeOut = false;
    }
    // PlaceCall checks m_TakingOut itself and sets the flag again while the phone is still coming
    // out, so this repeats until the call goes through.
    if (m_CallAfterTakeOut)
        PlaceCall();
    if (m_PendingKey != -1) {
        CTextStatic *text = FindText();
        if (!text) {
            Assert("CCellphoneManager::Process() : CellText is NULL!!");
            return;
        }
        // A dropped key or a browse ends this frame's step.
        if (!ProcessKey(*text))
            return;
    }
    // The early returns above skip this check, so a finished line may wait for the next call to be
    // stopped.
    if (m_Line && m_Line->GetProgress() >= 1.0f)
        StopLine();
}

bool CCellphoneManager::ProcessKey(CTextStatic &text) {
    const int key = m_PendingKey;
    // Cleared before the key is handled, so one click acts once.
    m_PendingKey = -1;
    // A contact's number is not edited: the next key starts afresh, so 5 gives "5" and not the
    // contact's number with a 5 added. Send is left out because it needs that number.
    if (m_ContactShown && key != kCellKeySend) {
        m_Number.clear();
        m_ContactShown = false;
        SetNamePicture("");
    }
    // A full number drops further characters. The comparison relies on the digit, star and pound
    // codes being no greater than kCellKeyPound and on the command codes being above it, so that
    // Clear and Send still work.
    if (key <= kCellKeyPound && m_Number.size() >= kNumberMax)
        return false;
    if (key >= kCellKey0 && key <= kCellKey0 + 9)
        m_Number.push_back(static_cast<char>('0' + key - kCellKey0));
    else if (key == kCellKeyStar)
        m_Number.push_back('*');
    else if (key == kCellKeyPound)
        m_Number.push_back('#');
    else if (key == kCellKeyClear && !m_Number.empty())
        m_Number.pop_back();
    else if (key == kCellKeySend && !m_Number.empty())
        PlaceCall();
    else if (key == kCellKeyEnd)
        Show(false);
    else if ((key == kCellKeyUp || key == kCellKeyDown) && !m_Contacts.empty()) {
        // ShowContact writes the display itself, so the SetText below is not needed.
        Browse(key == kCellKeyUp ? 1 : -1);
        return false;
    }
    // After a completed call or End the number is already empty, which blanks the display. A call
    // that waits for the phone keeps its number, since the later PlaceCall looks it up.
    text.SetText(m_Number);
    return true;
}

// Browsing goes on from m_ContactIndex, which typing does not change; after ClearDisplay it is -1,
// so Up starts at the first named entry and Down at the last.
void CCellphoneManager::Browse(int step) {
    const int index = NextNamed(m_Contacts, m_ContactIndex, step);
    // Without a named entry there is nothing to show.
    if (index < 0)
        return;
    m_ContactShown = true;
    ShowContact(index);
}

// The index must be valid for m_Contacts; Browse passes only what NextNamed found.
void CCellphoneManager::ShowContact(int index) {
    m_ContactIndex = index;
    const SCellphoneContact &contact = m_Contacts[static_cast<std::size_t>(index)];
    SetNamePicture("Cel_" + contact.name);
    m_Number = contact.number;
    if (CTextStatic *text = FindText())
        text->SetText(m_Number);
}

// Closes the panel at once, but sends the call only when the phone is fully out. Until then
// m_Number must stay untouched, as the contact is looked up on the later pass.
void CCellphoneManager::PlaceCall() {
    if (m_Group)
        m_Group->SetActive(false);
    GetPlayerControl().SetPhoneClosing(true);
    if (m_TakingOut) {
        m_CallAfterTakeOut = true;
        return;
    }
    m_CallAfterTakeOut = false;
    // Stays -1 for a number no contact has. If two contacts share a number, the first one counts.
    int cellOut = -1;
    m_ContactShown = true;
    for (const SCellphoneContact &contact : m_Contacts)
        if (contact.number == m_Number) {
            cellOut = contact.callValue;
            break;
        }
    // Set before the notifier fires, so that whatever its output starts can already read the
    // value.
    g_ArrayManager.SetGameState("G_CellOut", cellOut);
    DebugLog("  Cellphone: Sending call, CellOut=%i\n", g_ArrayManager.GetGameState("G_CellOut"));
    if (CKBehavior *notifier = m_Notifier)
        notifier->ActivateOutput(0);
    // Comes last because it empties m_Number, which the search above compares with.
    ClearDisplay();
}

void CCellphoneManager::SetNotifier(CKBehavior *notifier) {
    m_Notifier = notifier;
}

void CCellphoneManager::ClearDisplay() {
    m_ContactIndex = -1;
    m_Number.clear();
    if (CTextStatic *text = FindText())
        text->SetText("");
    SetNamePicture("");
}

// Opening returns early to keep menu mode on; the other paths end by turning it off. The number
// and the name picture are cleared in either case.
void CCellphoneManager::Show(bool show) {
    ClearDisplay();
    const bool active = IsPanelVisible();
    if (active && !show) {
        m_Group->SetActive(false);
        // The phone cannot be put away while it is still being taken out, so the panel closes now
        // and Process does the rest once the action has ended.
        if (m_TakingOut) {
            m_PuttingAway = false;
            m_PutAwayAfterTakeOut = true;
        } else {
            GetPlayerControl().SetPhoneClosing(true);
            g_Nirelia.PutAwayPhone();
            m_PuttingAway = true;
        }
    } else if (!active && show && m_Group) {
        g_Nirelia.TakeOutPhone();
        m_TakingOut = true;
        // Drops a call still waiting from an earlier opening, which would otherwise close the new
        // panel.
        m_CallAfterTakeOut = false;
        g_Nirelia.SetUsingPhone(true);
        m_Group->SetActive(true);
        g_InterfaceManager.SetMenuMode(true);
        return;
    }
    SetMenuModeOff();
}

void CCellphoneManager::SetMenuModeOff() {
    g_InterfaceManager.SetMenuMode(false);
    // When the mouse is not the player's control, the cursor is parked at negative coordinates,
    // off the screen.
    if (!GetPlayerControl().IsMouseControl())
        if (CMouse *mouse = g_InterfaceManager.GetMouse())
            mouse->SetPosition(-99, -99);
}

// Sets the same phone state as opening through Show, but leaves the panel and menu mode alone;
// ShowPanel can bring those up separately.
void CCellphoneManager::StartTakeOut() {
    g_Nirelia.TakeOutPhone();
    m_CallAfterTakeOut = false;
    m_TakingOut = true;
    g_Nirelia.SetUsingPhone(true);
}

// Puts the phone away at once, without the wait for m_TakingOut that Show has.
void CCellphoneManager::StartPutAway() {
    GetPlayerControl().SetPhoneClosing(true);
    g_Nirelia.PutAwayPhone();
    m_PuttingAway = true;
}

void CCellphoneManager::SetPanelVisible(bool visible) {
    if (!m_Group)
        return;
    m_Group->SetActive(visible);
    // Menu mode goes on for hiding as well as showing, so hiding the panel this way does not leave
    // the menu as Show does.
    g_InterfaceManager.SetMenuMode(true);
    if (!visible && !GetPlayerControl().IsMouseControl())
        if (CMouse *mouse = g_InterfaceManager.GetMouse())
            mouse->SetPosition(-99, -99);
}

void CCellphoneManager::ShowPanel() {
    // Takes back the closing mark that PlaceCall, Show and StartPutAway set.
    GetPlayerControl().SetPhoneClosing(false);
    if (m_Group)
        m_Group->SetActive(true);
    g_InterfaceManager.SetMenuMode(true);
}

bool CCellphoneManager::IsPanelVisible() const {
    return m_Group && m_Group->IsActive();
}

void CCellphoneManager::PlayLine(CSpokenLine *line, const char *speaker) {
    if (!line)
        return;
    if (m_Line) {
        Assert("CCellphoneManager::PlayLine: I'm already saying something!");
        // The old line's sound would go on, and its end would clear the new one's.
        AbortPlayLine();
    }
    m_Speaker = speaker ? speaker : "";
    m_Line = line;
    const char *stringId = line->GetStringId();
    if (!stringId) {
        // A line without a string id has no sound to start. It gets no duration but stays in
        // m_Line, so that Process stops it once its progress is complete.
        line->SetDuration(0.0f);
        return;
    }
    if (!line->StartSound(m_LineSound)) {
        Assert("CCellphoneManager::PlayLine: Error: Could not find the sound '%s'", stringId);
        // The line is stopped here directly, since with m_Line cleared Process would no longer do
        // it.
        line->Stop();
        m_Line = nullptr;
        return;
    }
    line->SetSoundStarted();
}

// Does nothing when no line is playing, so callers need not check first.
void CCellphoneManager::AbortPlayLine() {
    if (!m_Line)
        return;
    m_Line->SetDuration(0.0f);
    StopLine();
}

// Needs a line in m_Line; Process and AbortPlayLine both check for one. The sound is removed
// first, and the line-playing mark is cleared only for a line with a string id.
void CCellphoneManager::StopLine() {
    if (m_LineSound)
        g_SoundManager.RemoveSound(m_LineSound);
    m_LineSound = nullptr;
    if (m_Line->GetStringId())
        GetPlayerControl().SetLinePlaying(false);
    m_Line->Stop();
    m_Line = nullptr;
}

// Opaque white when the line came without a speaker, otherwise the colour the tables give for that
// character.
std::uint32_t CCellphoneManager::GetSpeakerSubtitleColor() const {
    if (m_Speaker.empty())
        return 0xFFFFFFFFu;
    return g_ArrayManager.GetCharacterSubtitleColor(m_Speaker.c_str());
}
