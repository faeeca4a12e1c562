/*
 * Turns one line record into what each side of an exchange plays, then runs both sides together.
 * Load fills the two sides and asks the dialogue link for a voice for each, so it has to come
 * before the playing calls. Start either plays at once or leaves a pending flag for Update, which
 * plays the voices when the scene change is over. The caller goes on with Update each frame until
 * IsDone, then calls End.
 */
#include "plugin/dialogue/DialogLine.h"

#include "plugin/core/Globals.h"
#include "plugin/core/SceneLink.h"
#include "plugin/core/ScreenServices.h"
#include "plugin/dialogue/DialogLink.h"
#include "plugin/dialogue/DialogVoice.h"
#include "plugin/tables/ArrayManager.h"
#include "plugin/tables/ByteReader.h"
#include "shared/DebugLog.h"

#include "os/Paths.h"
#include "os/Text.h"

#include <string>

namespace {

// The string id field holds up to 23 characters, zero-padded; a full field
// has no terminator.
constexpr std::size_t kStringIdField = 23;

} // namespace

CDialogLine::CDialogLine(std::int32_t characterRow) : m_CharacterRow(characterRow) {}

CDialogLine::~CDialogLine() = default;

int CDialogLine::Load(CByteReader &file) {
    // One check covers the 63 bytes of the record (nine 4-byte fields before the tag and the
    // 23-byte id) and the 4-byte tag, 67 in all, so no read below can stop halfway.
    if (file.Remaining() < kDialogLineRecordSize + 4) {
        Assert("Corrupted file");
        return 0;
    }
    std::int32_t speaker = 0;
    std::string stringId;
    std::int32_t heroineAnim = -1, heroineExpression = -1, heroineFrame = 0;
    std::int32_t characterAnim = -1, characterExpression = -1, characterFrame = 0;
    std::int32_t extraTime = 0, tag = 0;
    file.ReadInt32(m_Id);
    file.ReadInt32(speaker);
    file.ReadFixedString(kStringIdField, stringId);
    file.ReadInt32(m_Scene);
    file.ReadInt32(heroineAnim);
    file.ReadInt32(heroineExpression);
    file.ReadInt32(heroineFrame);
    file.ReadInt32(characterAnim);
    file.ReadInt32(characterExpression);
    file.ReadInt32(characterFrame);
    file.ReadInt32(extraTime);
    file.ReadInt32(tag);

    const std::int32_t textRow =
        speaker == kLineHeroineSilent ? -1 : g_ArrayManager.GetIndexFromGameStringId(stringId.c_str());
    const std::int32_t heroineRow = g_ArrayManager.GetIndexFromCharacterId("Nirel");
    // Every speaker value but 301 counts as the heroine. A silent line (302) therefore has a text
    // row of -1 on both sides, and its extra time still goes to the heroine.
    const bool heroineSpeaks = speaker != kLineCharacterSpeaks;
    // Text and extra time go to one side only, while both sides keep their animation. With speaker
    // 301, text row 40 and extra time 5, the heroine gets -1 and 0, the character 40 and 5.
    m_Heroine = {heroineSpeaks ? textRow : -1,  heroineRow,  heroineAnim, heroineExpression,
                 heroineSpeaks ? extraTime : 0, heroineFrame};
    m_Character = {heroineSpeaks ? -1 : textRow,  m_CharacterRow, characterAnim, characterExpression,
                   heroineSpeaks ? 0 : extraTime, characterFrame};

    // A telephone conversation never changes the scene.
    if (os::EqualsNoCase(g_ArrayManager.GetCharacterIdFromIndex(m_CharacterRow), "cellulaire"))
        m_Scene = -1;
    m_HeroineLine = GetDialogLink().CreateVoice(m_Heroine);
    m_CharacterLine = GetDialogLink().CreateVoice(m_Character);
    return tag;
}

void CDialogLine::Start() {
    if (m_CharacterLine)
        m_CharacterLine->Reset();
    if (m_HeroineLine)
        m_HeroineLine->Reset();
    if (m_Scene > 0 && m_Scene != g_SceneNumber) {
        GetScreenServices().StartSceneChange(m_Scene, false, false, false, false);
        m_ChangePending = true;
        return;
    }
    PlayBoth();
}

void CDialogLine::Update() {
    if (m_ChangePending) {
        // Returning here keeps the time of the scene change out of the voices' elapsed times.
        if (GetSceneLink().IsChangingScene())
            return;
        m_ChangePending = false;
        PlayBoth();
    }
    if (m_HeroineLine)
        m_HeroineLine->UpdateTime();
    if (m_CharacterLine)
        m_CharacterLine->UpdateTime();
}

bool CDialogLine::IsDone() const {
    // A null voice counts as finished, so an exchange without voices is done at once.
    return (!m_HeroineLine || m_HeroineLine->IsFinished()) &&
           (!m_CharacterLine || m_CharacterLine->IsFinished());
}

void CDialogLine::Stop() {
    if (m_HeroineLine)
        m_HeroineLine->Stop();
    if (m_CharacterLine)
        m_CharacterLine->Stop();
}

void CDialogLine::End() {
    if (m_HeroineLine)
        m_HeroineLine->CheckSilentEnd();
    if (m_CharacterLine)
        m_CharacterLine->CheckSilentEnd();
}

void CDialogLine::PlayBoth() {
    if (m_CharacterLine)
        m_CharacterLine->Play();
    if (m_HeroineLine)
        m_HeroineLine->Play();
}
