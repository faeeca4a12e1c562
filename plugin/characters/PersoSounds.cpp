// Sounds and footprints tied to animation frames by the character's
// sound-frame table, with footsteps named after the floor underfoot.

#include "plugin/characters/Perso.h"

#include "plugin/characters/FootPrintManager.h"
#include "plugin/characters/PersoSupport.h"
#include "plugin/core/EngineUtilities.h"
#include "plugin/media/MorvaneSound.h"
#include "plugin/media/MorvaneSoundManager.h"
#include "shared/DebugLog.h"

#include "engine/CKDataArray.h"
#include "os/Random.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace {

// Longer names are refused: a sound is reported and skipped, while a footprint tag is ignored
// without a message.
constexpr std::size_t kMaxSoundName = 31;
constexpr std::string_view kFootstepPrefix = "b_PasBois";

// Indexed by m_FloorType, so the order must match the floor type numbers. AddFootPrint relies on
// the same numbering for types 1 and 6.
constexpr const char *kFootstepNames[9] = {"b_pasbois",  "b_paseau",    "b_pasforet",
                                           "b_pasglace", "b_pasmarbre", "b_pasmetal",
                                           "b_pasneige", "b_pastapis",  "b_pasterre"};

// Columns of the sound-frame table.
constexpr int kAnimationColumn = 0;
constexpr int kFrameColumn = 1;
constexpr int kSoundColumn = 2;
// The first three columns are required; volume, pitch, spread and footprint tag are read only from
// wider tables.
constexpr int kMinColumns = 3;

// A cell without text gives an empty view. The view does not own its characters, so copy them if
// they are to be kept.
std::string_view RowText(CKDataArray *array, int row, int column) {
    const char *text = array->GetElementStringValue(row, column);
    return text ? std::string_view(text) : std::string_view();
}

float RowFloat(CKDataArray *array, int row, int column, float fallback) {
    float value = fallback;
    return array->GetElementValue(row, column, &value) ? value : fallback;
}

// The number after a prefix of a footprint tag; -1 when there is none.
int TagIndex(std::string_view rest) {
    // Text after the digits is ignored: "3b" gives 3, while "" and "b3" give -1. A negative number
    // passes through, so callers must still reject values below zero.
    int value = -1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    return error == std::errc() && end != rest.data() ? value : -1;
}

} // namespace

// Finds the block of table rows named after the slot's animation and remembers it in the slot. In
// m_FirstSoundRow, -1 means not searched yet, -2 searched without a match, and zero or more the
// first row.
void CPerso::FindAnimationSoundRows(int slot) {
    CAnimationData *data = GetSlot(slot);
    CKDataArray *array = m_SoundFrameArray;
    if (!data || data->m_FirstSoundRow != -1)
        return;
    // Set before the search, so a failed one is not repeated every frame.
    data->m_FirstSoundRow = -2;
    // A table too narrow to name a sound has no rows to play.
    if (!array || array->GetColumnCount() < kMinColumns)
        return;
    for (int row = 0, rows = array->GetRowCount(); row < rows; ++row) {
        const bool match = os::EqualsNoCase(RowText(array, row, kAnimationColumn), data->m_Name);
        if (match) {
            if (data->m_FirstSoundRow < 0)
                data->m_FirstSoundRow = row;
            // Matching rows must be adjacent: with matches at 4, 5 and 6 the block is 4 to 6, and
            // a later group with the same name is not reached.
            data->m_LastSoundRow = row;
        } else if (data->m_FirstSoundRow >= 0) {
            break;
        }
    }
}

void CPerso::PlayAnimationSounds() {
    CKDataArray *array = m_SoundFrameArray;
    CAnimationData *data = GetSlot(m_CurrentAnimation);
    CKCharacter *character = m_Character;
    if (!character || !data || !array)
        return;
    FindAnimationSoundRows(m_CurrentAnimation);
    // The slot may be current while the engine still plays another animation; its frames would
    // then mean nothing for this table.
    if (data->m_FirstSoundRow < 0 || !data->GetAnimation() ||
        character->GetActiveAnimation() != data->GetAnimation())
        return;
    const int columns = array->GetColumnCount();
    for (int row = data->m_FirstSoundRow; row <= data->m_LastSoundRow; ++row) {
        // Stays at frame 0 if the cell cannot be read.
        int frame = 0;
        array->GetElementValue(row, kFrameColumn, &frame);
        if (!HasPassedFrame(m_CurrentAnimation, static_cast<float>(frame)))
            continue;
        const std::string sound(RowText(array, row, kSoundColumn));
        if (sound.empty() || sound.size() > kMaxSoundName) {
            Assert("CPerso::PlayAnimationSounds: Invalid sound name in perso '%s' at row %i", m_Name.c_str(),
                   row);
            continue;
        }
        float gain = 1.0f, pitch = 1.0f, spread = 0.04f;
        // The three values are taken together or not at all: a table that stops before column 5
        // plays with the defaults.
        if (columns > 5) {
            gain = RowFloat(array, row, 3, 1.0f);
            pitch = RowFloat(array, row, 4, 1.0f);
            spread = RowFloat(array, row, 5, 0.04f);
        }
        if (columns > 6) {
            // A bad tag costs only the print; the row's sound is still played.
            const std::string tag(RowText(array, row, 6));
            if (!tag.empty() && tag.size() <= kMaxSoundName)
                AddFootPrint(tag.c_str());
        }
        PlayCharacterSound(sound.c_str(), gain, pitch, spread);
    }
}

// Turns a table name into the name of a wave: the footstep prefix is swapped for the floor's own,
// and a count in brackets is replaced by a random number. An empty result means that nothing
// should be played.
std::string CPerso::ResolveCharacterSoundName(std::string_view name) {
    std::string_view count;
    std::string_view stem = name;
    // For "door[3]" the stem is "door" and the count "3". Without a closing bracket the count runs
    // to the end of the name; text after the bracket is dropped.
    if (const std::size_t open = name.find('['); open != std::string_view::npos) {
        stem = name.substr(0, open);
        const std::size_t close = name.find(']', open);
        count = name.substr(open + 1,
                            close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    }
    std::string resolved;
    if (StartsWithNoCase(stem, kFootstepPrefix)) {
        // Floor types outside the table play no footstep.
        if (m_FloorType < 0 || m_FloorType > 8)
            return {};
        resolved = kFootstepNames[m_FloorType];
        // Whatever follows the prefix is kept: on floor type 6, "b_PasBois_run[4]" becomes
        // "b_pasneige_run", then gets a number from 1 to 4.
        resolved += stem.substr(kFootstepPrefix.size());
    } else {
        resolved = stem;
    }
    int n = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
    // A count below 1 (or none at all) names a single sound.
    if (count.empty() || error != std::errc() || n < 1)
        return resolved;
    int index = 1;
    if (resolved != m_LastRandomSound) {
        index = os::Rand() % n + 1;
    } else if (n > 1) {
        // Avoids playing the same variant twice in a row. With four variants and 2 played last,
        // the draw covers 1 to 3 and a 2 becomes 4, which leaves 1, 3 and 4 about equally likely.
        index = os::Rand() % (n - 1) + 1;
        if (index == m_LastRandomIndex)
            index = n;
    }
    // Only one name is remembered, so a different numbered sound in between allows the earlier
    // variant to come back.
    m_LastRandomSound = resolved;
    m_LastRandomIndex = index;
    return resolved + std::to_string(index);
}

WaveHandle CPerso::ResolveCharacterSound(const char *name) {
    if (!name)
        return {};
    const std::string resolved = ResolveCharacterSoundName(name);
    if (resolved.empty())
        return {};
    return g_SoundManager.LoadSound(resolved.c_str(), true, false);
}

void CPerso::PlayCharacterSound(const char *name, float gain, float pitch, float spread) {
    PlayCharacterWave(ResolveCharacterSound(name), gain, pitch, spread);
}

void CPerso::PlayCharacterWave(const WaveHandle &wave, float gain, float pitch, float spread) {
    if (!wave)
        return;
    auto sound = std::make_unique<CMorvaneSound>();
    SoundOptions options;
    options.ownBuffer = true;
    options.entity = m_Character;
    options.pausable = true;
    sound->Init(wave, options);
    // The sound manager takes ownership here; the returned pointer is only borrowed to set the
    // volume and pitch. Null means there is no sound to adjust.
    CMorvaneSound *playing = g_SoundManager.AddSound(std::move(sound));
    if (!playing)
        return;
    playing->SetGain(gain);
    // A pitch of 1.0 with a spread of 0.04 gives a value between 0.96 and 1.04, so repeated steps
    // do not sound identical.
    playing->SetPitch(RandomFloat(pitch - spread, pitch + spread));
}

void CPerso::AddFootPrint(const char *tag) {
    if (!m_FootPrintsEnabled || !tag || !*tag)
        return;
    const std::string_view text(tag);
    // Only logs; a tag that matches neither foot is turned away by the last branch below.
    if (!StartsWithNoCase(text, "footprint_tag"))
        DebugLog("CPerso::AddFootPrint: in perso '%s' invalid foot print tag '%s'\n", m_Name.c_str(), tag);
    CKBodyPart *entity = nullptr;
    if (StartsWithNoCase(text, "footprint_tag_left")) {
        // 18 is the length of "footprint_tag_left", so "footprint_tag_left2" gives index 2. The
        // right foot's prefix is one character longer.
        const int index = TagIndex(text.substr(18));
        if (index < 0 || index >= static_cast<int>(m_LeftPrintTags.size())) {
            Assert("CPerso::AddFootPrint : Invalid Index for Left Foot on %s", m_Name.c_str());
            return;
        }
        entity = m_LeftPrintTags[static_cast<std::size_t>(index)];
    } else if (StartsWithNoCase(text, "footprint_tag_right")) {
        const int index = TagIndex(text.substr(19));
        if (index < 0 || index >= static_cast<int>(m_RightPrintTags.size())) {
            Assert("CPerso::AddFootPrint : Invalid Index for Right Foot on %s", m_Name.c_str());
            return;
        }
        entity = m_RightPrintTags[static_cast<std::size_t>(index)];
    } else {
        Assert("CPerso::AddFootPrint : Invalid FootPrint Tag");
        return;
    }
    if (!entity)
        return;
    VxVector scale;
    entity->GetScale(&scale, true);
    // Texture coordinates and size are settings of the shared manager, so they are set anew for
    // this character before the print is added. Floors other than types 1 and 6 get no print.
    g_FootPrintManager.SetUVs(m_FootPrintUV[0], m_FootPrintUV[1], m_FootPrintUV[2], m_FootPrintUV[3]);
    g_FootPrintManager.SetSize(scale.x, scale.y);
    if (m_FloorType == 1)
        g_FootPrintManager.AddSplashPrint(this, entity);
    else if (m_FloorType == 6)
        g_FootPrintManager.AddFootPrint(this, entity, m_FootPrintSlot);
}

void CPerso::SetFloorSoundType(int type) {
    // -1 goes back to the character's default floor. Other values are stored unchecked, and
    // ResolveCharacterSoundName tests the range.
    m_FloorType = type == -1 ? m_DefaultFloorType : type;
}

void CPerso::SetFootPrintUVs(float u0, float v0, float u1, float v1) {
    m_FootPrintUV[0] = u0;
    m_FootPrintUV[1] = v0;
    m_FootPrintUV[2] = u1;
    m_FootPrintUV[3] = v1;
}
