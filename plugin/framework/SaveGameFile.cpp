/*
 * Turns a saved game into the bytes of its file and back. The file is a version, a header with the
 * record counts, the companion, the record lists and the thumbnail, with no tags between them, so
 * the writing and reading functions must keep the same field order. Decoding checks the announced
 * counts against the bytes left before any list is sized, and reports the first fault it meets.
 */
#include "plugin/framework/SaveGameFile.h"

#include "plugin/tables/ByteReader.h"

#include <bit>
#include <cstring>

namespace {

// Collects the file's bytes in little-endian order on whatever host it runs. The capacity only
// saves reallocations; a wrong one does no harm to the result.
class CByteWriter {
public:
    explicit CByteWriter(std::size_t capacity) { m_Bytes.reserve(capacity); }

    void Int32(std::int32_t value) { UInt32(static_cast<std::uint32_t>(value)); }
    void UInt32(std::uint32_t value) {
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
    }
    void Float(float value) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        UInt32(raw);
    }
    // Writes a fixed kSaveIdLength bytes with no length or terminator, so shorter texts rely on
    // the zero padding from CopySaveId.
    void Id(const SaveId &id) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(id);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + kSaveIdLength);
    }
    // Moves the bytes out, so it has to be the last call on a writer.
    std::vector<std::uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<std::uint8_t> m_Bytes;
};

void WriteHeader(CByteWriter &out, const SaveGameData &save) {
    const SaveGameHeader &h = save.header;
    // The counts come from the lists themselves; the count fields in the header are not consulted
    // when writing.
    out.Int32(static_cast<std::int32_t>(save.concepts.size()));
    out.Int32(static_cast<std::int32_t>(save.gameStates.size()));
    out.Int32(static_cast<std::int32_t>(save.items.size()));
    out.Int32(static_cast<std::int32_t>(save.scenes.size()));
    out.Int32(static_cast<std::int32_t>(save.cinematics.size()));
    for (std::int32_t field : {h.year, h.month, h.day, h.hour, h.minute})
        out.Int32(field);
    for (float value : h.position)
        out.Float(value);
    for (float value : h.angles)
        out.Float(value);
    out.Int32(h.scene);
}

void WriteValues(CByteWriter &out, const std::vector<SavedValueRecord> &records) {
    for (const SavedValueRecord &record : records) {
        out.Id(record.id);
        out.Int32(record.value);
    }
}

bool ReadHeader(CByteReader &in, SaveGameHeader &h) {
    // After the first failed read the remaining ones are skipped, and their fields keep the values
    // they had.
    bool ok = true;
    for (std::int32_t *field : {&h.conceptCount, &h.gameStateCount, &h.itemCount, &h.sceneCount,
                                &h.cinematicCount, &h.year, &h.month, &h.day, &h.hour, &h.minute})
        ok = ok && in.ReadInt32(*field);
    for (float &value : h.position)
        ok = ok && in.ReadFloat(value);
    for (float &value : h.angles)
        ok = ok && in.ReadFloat(value);
    return ok && in.ReadInt32(h.scene);
}

// Versions below kSaveVersionShortCompanion hold no companion, that version holds position and
// angles, and later ones add the cutscene. What is not in the file keeps the defaults set by
// DecodeSaveFile.
bool ReadCompanion(CByteReader &in, std::int32_t version, CompanionSaveRecord &companion) {
    if (version < kSaveVersionShortCompanion)
        return true;
    bool ok = true;
    for (float &value : companion.position)
        ok = ok && in.ReadFloat(value);
    for (float &value : companion.angles)
        ok = ok && in.ReadFloat(value);
    if (version > kSaveVersionShortCompanion)
        ok = ok && in.ReadInt32(companion.cutscene);
    return ok;
}

bool ReadId(CByteReader &in, SaveId &id) {
    // Clears the whole array, so any bytes beyond kSaveIdLength are zero and not left over from
    // before.
    std::memset(id, 0, sizeof id);
    return in.ReadBytes(id, kSaveIdLength);
}

bool ReadValues(CByteReader &in, std::int32_t count, std::vector<SavedValueRecord> &records) {
    // The count must have passed CheckRecordsFit: a negative one would turn into a huge size here.
    records.resize(static_cast<std::size_t>(count));
    for (SavedValueRecord &record : records)
        if (!ReadId(in, record.id) || !in.ReadInt32(record.value))
            return false;
    return true;
}

// Whether the records the header announces and the thumbnail fit in what is
// left, so that no list is sized beyond the file.
SaveFileFault CheckRecordsFit(const SaveGameHeader &h, std::size_t remaining) {
    const std::int32_t counts[] = {h.conceptCount, h.gameStateCount, h.itemCount, h.sceneCount,
                                   h.cinematicCount};
    // Runs parallel to the counts above; both must keep the same order.
    const std::size_t sizes[] = {kConceptRecordBytes, kValueRecordBytes, kValueRecordBytes, kSceneRecordBytes,
                                 kValueRecordBytes};
    // Summed in 64 bits, since a count near the 32-bit limit times its record size would wrap
    // around and seem to fit.
    std::uint64_t needed = kThumbnailBytes;
    for (int i = 0; i < 5; ++i) {
        if (counts[i] < 0)
            return SaveFileFault::NegativeCount;
        needed += static_cast<std::uint64_t>(counts[i]) * sizes[i];
    }
    // Bytes left over after the thumbnail are accepted.
    return needed <= remaining ? SaveFileFault::None : SaveFileFault::RecordsBeyondFile;
}

bool ReadRecords(CByteReader &in, SaveGameData &save) {
    const SaveGameHeader &h = save.header;
    save.concepts.resize(static_cast<std::size_t>(h.conceptCount));
    for (SavedConceptRecord &record : save.concepts)
        if (!ReadId(in, record.id) || !in.ReadInt32(record.activity) || !in.ReadInt32(record.hasBeenSaid))
            return false;
    if (!ReadValues(in, h.gameStateCount, save.gameStates) || !ReadValues(in, h.itemCount, save.items))
        return false;
    save.scenes.resize(static_cast<std::size_t>(h.sceneCount));
    for (SavedSceneRecord &record : save.scenes)
        if (!in.ReadInt32(record.scene) || !in.ReadInt32(record.visited) || !in.ReadInt32(record.state))
            return false;
    if (!ReadValues(in, h.cinematicCount, save.cinematics))
        return false;
    save.thumbnail.resize(kThumbnailPixels);
    // On a little-endian host the file's words already have the layout in memory and are read in
    // one go; elsewhere each is put together singly.
    if constexpr (std::endian::native == std::endian::little)
        return in.ReadBytes(save.thumbnail.data(), kThumbnailBytes);
    for (std::uint32_t &pixel : save.thumbnail)
        if (!in.ReadUInt32(pixel))
            return false;
    return true;
}

} // namespace

// Text longer than kSaveIdLength is cut, shorter text is padded with zeros, and null gives an id
// of zeros.
void CopySaveId(SaveId &id, const char *text) {
    std::memset(id, 0, sizeof id);
    if (text)
        std::strncpy(id, text, kSaveIdLength);
}

std::vector<std::uint8_t> EncodeSaveFile(const SaveGameData &save) {
    // The leading 4 is the version word.
    CByteWriter out(
        4 + kSaveHeaderBytes + kCompanionRecordBytes + save.concepts.size() * kConceptRecordBytes +
        (save.gameStates.size() + save.items.size() + save.cinematics.size()) * kValueRecordBytes +
        save.scenes.size() * kSceneRecordBytes + kThumbnailBytes);
    // The current version is written whatever save.version holds, since the layout below is the
    // current one.
    out.Int32(kSaveVersion);
    WriteHeader(out, save);
    for (float value : save.companion.position)
        out.Float(value);
    for (float value : save.companion.angles)
        out.Float(value);
    out.Int32(save.companion.cutscene);
    for (const SavedConceptRecord &record : save.concepts) {
        out.Id(record.id);
        out.Int32(record.activity);
        out.Int32(record.hasBeenSaid);
    }
    WriteValues(out, save.gameStates);
    WriteValues(out, save.items);
    for (const SavedSceneRecord &record : save.scenes) {
        out.Int32(record.scene);
        out.Int32(record.visited);
        out.Int32(record.state);
    }
    WriteValues(out, save.cinematics);
    // Exactly kThumbnailPixels words are written: missing pixels become opaque black and surplus
    // ones are dropped.
    for (int i = 0; i < kThumbnailPixels; ++i)
        out.UInt32(i < static_cast<int>(save.thumbnail.size()) ? save.thumbnail[i] : 0xFF000000u);
    return out.Take();
}

const char *DescribeSaveFileFault(SaveFileFault fault) {
    switch (fault) {
    case SaveFileFault::None:
        return "no fault";
    case SaveFileFault::CutShort:
        return "the file is cut short";
    case SaveFileFault::NegativeCount:
        return "a record count is negative";
    case SaveFileFault::RecordsBeyondFile:
        return "the records run past the end of the file";
    }
    return "unknown fault";
}

// On a fault, save may be left partly filled, so its content counts only when None is returned.
SaveFileFault DecodeSaveFile(std::span<const std::uint8_t> bytes, SaveGameData &save) {
    CByteReader in(bytes);
    save.header = SaveGameHeader();
    save.companion = CompanionSaveRecord();
    if (!in.ReadInt32(save.version))
        return SaveFileFault::CutShort;
    // Such files start without a version word: the value read is already the header's first field,
    // the concept count, so reading starts over at the first byte. The value stays in
    // save.version, where it makes ReadCompanion skip the companion.
    if (save.version < kSaveVersionShortCompanion)
        in = CByteReader(bytes);
    if (!ReadHeader(in, save.header) || !ReadCompanion(in, save.version, save.companion))
        return SaveFileFault::CutShort;
    // Must come before ReadRecords, which sizes its lists from these counts.
    if (const SaveFileFault fault = CheckRecordsFit(save.header, in.Remaining());
        fault != SaveFileFault::None)
        return fault;
    return ReadRecords(in, save) ? SaveFileFault::None : SaveFileFault::CutShort;
}

// For callers that need no reason: any fault gives an empty result, and the partly read save is
// discarded.
std::optional<SaveGameData> DecodeSaveFile(std::span<const std::uint8_t> bytes) {
    SaveGameData save;
    if (DecodeSaveFile(bytes, save) != SaveFileFault::None)
        return std::nullopt;
    return save;
}
