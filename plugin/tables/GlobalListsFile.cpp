#include "plugin/tables/GlobalListsFile.h"

#include "plugin/tables/ByteReader.h"

#include <algorithm>

namespace {

// The smallest size of one record of each section: a count that needs more
// bytes than remain cannot be honest, whatever the records hold.
constexpr std::size_t kNameRecord = kGlobalListsNameSize;
constexpr std::size_t kNameValueRecord = kGlobalListsNameSize + 4;
constexpr std::size_t kSceneRecord = 20;
constexpr std::size_t kCharacterRecord = kGlobalListsNameSize + 4 + 4;
constexpr std::size_t kAnimRecord = kGlobalListsNameSize + 4;
constexpr std::size_t kDialogRecord = kGlobalListsNameSize + 4;
constexpr std::size_t kConceptRecord = kGlobalListsNameSize + 4;

class CSectionReader {
public:
    CSectionReader(std::span<const std::uint8_t> bytes, GlobalListsReadResult &result)
        : m_Reader(bytes), m_Result(result) {}

    CByteReader &Reader() { return m_Reader; }

    // Reads a section's record count; only a missing or negative count is
    // damage here, a count larger than the bytes left is found by reading.
    bool ReadSectionCount(std::int32_t &count) {
        if (!m_Reader.ReadInt32(count) || count < 0)
            return Fail();
        return true;
    }

    // How many of count records of recordSize bytes are whole in what remains.
    std::size_t WholeRecords(std::int32_t count, std::size_t recordSize) const {
        return std::min(static_cast<std::size_t>(count), m_Reader.Remaining() / recordSize);
    }

    // Reads the count of a list inside a record and checks that that many
    // entries of at least recordSize bytes fit in what remains: the record is
    // only whole with all of them.
    bool ReadCount(std::size_t recordSize, std::int32_t &count) {
        if (!m_Reader.ReadInt32(count) || count < 0 ||
            static_cast<std::uint64_t>(count) * recordSize > m_Reader.Remaining())
            return Fail();
        return true;
    }

    bool Fail() {
        m_Result.status = GlobalListsStatus::Damaged;
        m_Result.damagedSection = m_Section;
        m_Result.damagedOffset = m_Reader.Position();
        return false;
    }

    void BeginSection(int section) { m_Section = section; }

private:
    CByteReader m_Reader;
    GlobalListsReadResult &m_Result;
    int m_Section = 0;
};

// A section of fixed-size records keeps the records that are whole before
// the file ends; fewer than its count is damage.
bool ReadNames(CSectionReader &in, std::vector<std::string> &names) {
    std::int32_t count = 0;
    if (!in.ReadSectionCount(count))
        return false;
    names.resize(in.WholeRecords(count, kNameRecord));
    for (std::string &name : names)
        in.Reader().ReadFixedString(kGlobalListsNameSize, name);
    return names.size() == static_cast<std::size_t>(count) || in.Fail();
}

bool ReadNamedValues(CSectionReader &in, std::vector<GlobalListsFile::NamedValue> &records) {
    std::int32_t count = 0;
    if (!in.ReadSectionCount(count))
        return false;
    records.resize(in.WholeRecords(count, kNameValueRecord));
    for (GlobalListsFile::NamedValue &record : records) {
        in.Reader().ReadFixedString(kGlobalListsNameSize, record.name);
        in.Reader().ReadInt32(record.value);
    }
    return records.size() == static_cast<std::size_t>(count) || in.Fail();
}

bool ReadScenes(CSectionReader &in, std::vector<GlobalListsFile::Scene> &scenes) {
    std::int32_t count = 0;
    if (!in.ReadSectionCount(count))
        return false;
    scenes.resize(in.WholeRecords(count, kSceneRecord));
    for (GlobalListsFile::Scene &scene : scenes) {
        CByteReader &r = in.Reader();
        r.ReadInt32(scene.number);
        r.ReadInt32(scene.closeUp);
        r.ReadInt32(scene.areaRow);
        r.ReadInt32(scene.unused);
        r.ReadFloat(scene.cellSize);
    }
    return scenes.size() == static_cast<std::size_t>(count) || in.Fail();
}

// Characters and dialogues carry a list each, so their size is only known as
// they are read: every list count is checked again, and a record is kept only
// once it was read whole.
bool ReadCharacters(CSectionReader &in, std::vector<GlobalListsFile::Character> &characters) {
    std::int32_t count = 0;
    if (!in.ReadSectionCount(count))
        return false;
    characters.reserve(in.WholeRecords(count, kCharacterRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        GlobalListsFile::Character character;
        CByteReader &r = in.Reader();
        std::int32_t animCount = 0;
        if (!r.ReadFixedString(kGlobalListsNameSize, character.name) || !r.ReadUInt8(character.blue) ||
            !r.ReadUInt8(character.green) || !r.ReadUInt8(character.red) || !r.ReadUInt8(character.unused))
            return in.Fail();
        if (!in.ReadCount(kAnimRecord, animCount))
            return false;
        character.anims.resize(static_cast<std::size_t>(animCount));
        for (GlobalListsFile::Anim &anim : character.anims) {
            r.ReadFixedString(kGlobalListsNameSize, anim.name);
            r.ReadInt32(anim.loop);
        }
        characters.push_back(std::move(character));
    }
    return true;
}

bool ReadDialogs(CSectionReader &in, std::vector<GlobalListsFile::Dialog> &dialogs) {
    std::int32_t count = 0;
    if (!in.ReadSectionCount(count))
        return false;
    dialogs.reserve(in.WholeRecords(count, kDialogRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        GlobalListsFile::Dialog dialog;
        CByteReader &r = in.Reader();
        std::int32_t conceptCount = 0;
        if (!r.ReadFixedString(kGlobalListsNameSize, dialog.name))
            return in.Fail();
        if (!in.ReadCount(kConceptRecord, conceptCount))
            return false;
        dialog.concepts.resize(static_cast<std::size_t>(conceptCount));
        for (GlobalListsFile::Concept &conceptRecord : dialog.concepts) {
            r.ReadFixedString(kGlobalListsNameSize, conceptRecord.id);
            r.ReadInt32(conceptRecord.row);
        }
        dialogs.push_back(std::move(dialog));
    }
    return true;
}

} // namespace

bool ReadGlobalListsVersion(std::span<const std::uint8_t> bytes, std::int32_t &version) {
    CByteReader reader(bytes);
    return reader.ReadInt32(version);
}

GlobalListsReadResult ReadGlobalListsFile(std::span<const std::uint8_t> bytes) {
    GlobalListsReadResult result;
    GlobalListsFile &file = result.file;
    CSectionReader in(bytes, result);
    if (!in.Reader().ReadInt32(file.version)) {
        result.status = GlobalListsStatus::NoVersion;
        return result;
    }
    bool ok = true;
    ok = ok && (in.BeginSection(1), ReadNames(in, file.expressions));
    ok = ok && (in.BeginSection(2), ReadNames(in, file.areas));
    ok = ok && (in.BeginSection(3), ReadNamedValues(in, file.items));
    ok = ok && (in.BeginSection(4), ReadNames(in, file.gameStates));
    ok = ok && (in.BeginSection(5), ReadNamedValues(in, file.cinematics));
    ok = ok && (in.BeginSection(6), ReadScenes(in, file.scenes));
    ok = ok && (in.BeginSection(7), ReadCharacters(in, file.characters));
    ok = ok && (in.BeginSection(8), ReadDialogs(in, file.dialogs));
    if (ok && in.Reader().Remaining() >= 4)
        result.status = GlobalListsStatus::TrailingData;
    return result;
}
