/*
 * Plays one spoken line, joining its text, sound, speaker and animation by their table rows.
 * Creating a line preloads its animation; Play picks a text variant and hands the line to a
 * character present or to the phone. StartSound then loads the sound for the picked text and sets
 * the duration, against which UpdateTime and GetProgress measure. Destroying a line first takes it
 * away from whoever is still playing it.
 */
#include "plugin/characters/SpokenLine.h"

#include "plugin/characters/Nirelia.h"
#include "plugin/characters/Perso.h"
#include "plugin/characters/PersoManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/PlayerControl.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "plugin/tables/ArrayManager.h"

#include "os/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stands in until a real player is set, so the pointer is never null and Play can call it without
// a test.
void NoPhone(CSpokenLine *line, const char *) {
    line->Stop();
}

// Set at compile time, so it is usable even while other globals are still being constructed.
constinit PhoneLinePlayer g_PhoneLinePlayer = NoPhone;

void NoPhoneLine(const CSpokenLine *) {}

constinit PhoneLineRelease g_PhoneLineRelease = NoPhoneLine;

// The character that says lines of this character-table row, if any here.
CPerso *SpeakerOfRow(int characterRow) {
    const char *id = g_ArrayManager.GetCharacterIdFromIndex(characterRow);
    // The phone is a row in the character table but has no character behind it.
    if (!id || os::EqualsNoCase(id, "cellulaire"))
        return nullptr;
    if (os::EqualsNoCase(id, "nirel"))
        return &g_Nirelia;
    return g_PersoManager.HasPersoNamed(id) ? g_PersoManager.FindPersoNamed(id) : nullptr;
}

// The longest list of variants read after the '#'.
constexpr std::size_t kVariantListMax = 1023;

// Splits at blanks, tabs, semicolons and line ends; "a; b" gives a and b, as separators in a row
// make no empty token. A list longer than the limit is cut, possibly inside a token.
std::vector<std::string> VariantTokens(std::string_view list) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : list.substr(0, kVariantListMax)) {
        if (c == ' ' || c == '\t' || c == ';' || c == '\r' || c == '\n') {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // token.
            token.clear();
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

} // namespace

void SetPhoneLinePlayer(PhoneLinePlayer player) {
    // Null brings back the default, which keeps the pointer callable.
    g_PhoneLinePlayer = player ? player : NoPhone;
}

void SetPhoneLineRelease(PhoneLineRelease release) {
    g_PhoneLineRelease = release ? release : NoPhoneLine;
}

CSpokenLine::CSpokenLine(int textRow, int characterRow, int animationRow, int expressionRow, int extraTime,
                         int startFrame)
    : m_Text(textRow), m_BaseText(textRow), m_Character(characterRow), m_Animation(animationRow),
      m_Expression(expressionRow), m_ExtraTime(static_cast<float>(extraTime)), m_StartFrame(startFrame) {
    // Registers and preloads the speaker's animation now, so that it need not be loaded when the
    // line starts. A line without an animation or without a character here skips this.
    const char *animation = GetAnimationId();
    if (!animation || !*animation)
        return;
    if (CPerso *speaker = SpeakerOfRow(m_Character)) {
        const int slot = speaker->RegisterAnimation(animation, 15.0f, false, 7.0f, true);
        if (slot >= 0)
            speaker->PreloadAnimation(slot);
    }
}

CSpokenLine::~CSpokenLine() {
    // Its speaker or the phone would go on reading it, and its sound would
    // end into a line that is gone.
    if (g_Nirelia.GetLine() == this) {
        g_Nirelia.AbortPlayLine();
    } else {
        for (CPerso *perso : g_PersoManager.GetPersos())
            if (perso && perso->GetLine() == this) {
                perso->AbortPlayLine();
                break;
            }
    }
    // Called for every line destroyed, including those the phone never played, so the hook must
    // check whether the line is its own.
    g_PhoneLineRelease(this);
}

void CSpokenLine::Reset() {
    m_Duration = 0.0f;
    m_Elapsed = 0.0f;
    m_Finished = false;
}

// A text such as "#a b c" lists the ids of other texts, one of which becomes m_Text. It starts
// from m_BaseText, so a repeated line can get another variant each time. An empty list or an index
// out of range leaves m_Text unchanged.
void CSpokenLine::PickVariant() {
    if (m_BaseText == -1)
        return;
    const char *text = g_ArrayManager.GetGameStringTextFromIndex(m_BaseText);
    if (!text || text[0] != '#')
        return;
    const std::vector<std::string> tokens = VariantTokens(text + 1);
    if (tokens.empty())
        return;
    const int index = g_ArrayManager.PickVariantIndex(m_BaseText, static_cast<int>(tokens.size()));
    if (index >= 0 && index < static_cast<int>(tokens.size()))
        m_Text = g_ArrayManager.GetIndexFromGameStringId(tokens[static_cast<std::size_t>(index)].c_str());
}

void CSpokenLine::Play() {
    // Comes first because the sound is looked up by m_Text.
    PickVariant();
    const char *speakerName = g_ArrayManager.GetCharacterIdFromIndex(m_Character);
    const std::string speaker = speakerName ? speakerName : "";
    if (os::EqualsNoCase(speaker, "cellulaire")) {
        g_PhoneLinePlayer(this, "cellulaire");
        return;
    }
    CPerso *perso = nullptr;
    if (os::EqualsNoCase(speaker, "nirel"))
        perso = &g_Nirelia;
    else if (g_PersoManager.HasPersoNamed(speaker.c_str()))
        perso = g_PersoManager.FindPersoNamed(speaker.c_str());
    // Nirel takes her lines even when not active; any other character must be active, or the line
    // goes to the phone.
    if (perso && (perso == &g_Nirelia || perso->IsActive())) {
        perso->PlayLine(this, true);
        return;
    }
    // Nobody here says it: a voice at the other end of the phone.
    g_PhoneLinePlayer(this, speaker.c_str());
}

void CSpokenLine::UpdateTime() {
    m_Elapsed += PersoFrameTime();
}

// The caller's slot is handed to the sound by address, so it must outlive the sound. Returns
// false, with the duration unchanged, if no wave was loaded.
bool CSpokenLine::StartSound(CMorvaneSound *&ownerSlot) {
    const WaveHandle wave = g_SoundManager.LoadSound(GetStringId(), false, false);
    if (!wave)
        return false;
    auto sound = std::make_unique<CMorvaneSound>();
    SoundOptions options;
    options.measureLevel = true;
    options.pausable = true;
    sound->Init(wave, options);
    sound->SetGain(GetGain());
    sound->SetDestroyWaveOnDelete();
    sound->SetOwnerSlot(&ownerSlot);
    ownerSlot = g_SoundManager.AddSound(std::move(sound));
    // If the manager gives back no sound, the duration is 0 and GetProgress reports the line as
    // over.
    SetDuration(ownerSlot ? ownerSlot->GetLength() : 0.0f);
    GetPlayerControl().SetLinePlaying(true);
    return true;
}

void CSpokenLine::SetDuration(float soundLength) {
    // Extra time counts only with a sound: 3000 ms plus 500 gives 3500, but a length of 0 stays 0.
    // Extra time may be negative, and GetProgress copes with a result below 0.
    m_Duration = soundLength != 0.0f ? soundLength + m_ExtraTime : 0.0f;
}

float CSpokenLine::GetProgress() const {
    // No time to run (no sound, or extra time that takes back more than the
    // sound lasts): the line is over, else its players would wait for good.
    if (!(m_Duration > 0.0f))
        return 1.0f;
    // Capped at 1, since the elapsed time runs on past the end: 750 of 3000 ms gives 0.25, and
    // 3100 gives 1.
    return std::min(1.0f, m_Elapsed / m_Duration);
}

const char *CSpokenLine::GetStringId() const {
    return m_Text == -1 ? nullptr : g_ArrayManager.GetGameStringIdFromIndex(m_Text);
}

const char *CSpokenLine::GetAnimationId() const {
    return m_Animation == -1 ? nullptr : g_ArrayManager.GetAnimIdFromIndex(m_Animation);
}

const char *CSpokenLine::GetExpressionId() const {
    return g_ArrayManager.GetExpressionIdFromIndex(m_Expression);
}

void CSpokenLine::CheckSilentEnd() {
    // Tests for exactly 0, the value SetDuration gives a line without sound, so that its speaker's
    // animation ends too.
    if (m_Duration == 0.0f && m_Speaker)
        m_Speaker->EndLineAnimation();
}
